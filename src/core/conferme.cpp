#include "core/conferme.h"

#include "core/adif.h"
#include "core/file_atomico.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cstdlib>
#include <stdexcept>

namespace ludrano::conferme {

namespace {

QString v(const Qso& q, const char* nome)
{
    return q.get(QString::fromLatin1(nome)).trimmed();
}

// Seconds of the day of an HHMM or HHMMSS time, nothing for anything else.
std::optional<int> secondi(const QString& t)
{
    if ((t.size() != 4 && t.size() != 6) || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const int h = t.mid(0, 2).toInt(), m = t.mid(2, 2).toInt(), s = t.size() == 6 ? t.mid(4, 2).toInt() : 0;
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

QString chiave_merge(const QString& call, const QString& banda)
{
    return call + u'\x1f' + banda;
}

// The UTC moment of a qso_date and an HHMM or HHMMSS time_on, in seconds; nothing when
// either is missing or no real date and time.
std::optional<qint64> istante(const Qso& q)
{
    const auto s = secondi(v(q, "time_on"));
    const QDate d = QDate::fromString(v(q, "qso_date"), QStringLiteral("yyyyMMdd"));
    if (!s || !d.isValid())
        return std::nullopt;
    return d.toJulianDay() * 86400 + *s;
}

} // namespace

std::optional<QString> normalizza_data_download(const QString& testo, const QString& formato)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return QString();
    QDate d;
    for (const char* f : {"dd/MM/yyyy", "yyyy-MM-dd", "yyyyMMdd"}) {
        d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            break;
    }
    if (!d.isValid())
        return std::nullopt;
    return d.toString(formato == u"lotw" ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyyMMdd"));
}

EsitoMerge merge_download_in_log(const QsoList& log, const QsoList& scaricati, const QString& campo_rcvd,
                                 const QString& campo_date, const QDate& oggi)
{
    // Keyed without the date: a contact just before midnight matches a report dated the next day.
    QHash<QString, QList<int>> indice;
    for (int i = 0; i < log.size(); ++i) {
        const Qso& q = *log[i];
        const QString call = v(q, "call").toUpper();
        if (!call.isEmpty())
            indice[chiave_merge(call, v(q, "band").toLower())].append(i);
    }
    EsitoMerge out;
    QSet<int> contati;
    const FieldId rcvd = field_id(campo_rcvd), date = field_id(campo_date);
    for (const QsoPtr& s : scaricati) {
        const QString call = v(*s, "call").toUpper();
        const auto it = indice.constFind(chiave_merge(call, v(*s, "band").toLower()));
        int migliore = -1;
        qint64 distanza = 0;
        if (!call.isEmpty() && it != indice.constEnd()) {
            const auto ts = istante(*s);
            const QString data = v(*s, "qso_date");
            for (int i : *it) {
                const auto tl = istante(*log[i]);
                // Both times known: 30 minutes on the UTC date and time together; else the same date.
                if (!(ts && tl) && v(*log[i], "qso_date") != data)
                    continue;
                const qint64 d = ts && tl ? std::abs(*ts - *tl) : 0;
                if (d > 30 * 60)
                    continue;
                if (migliore < 0 || d < distanza) {
                    migliore = i;
                    distanza = d;
                }
            }
        }
        if (migliore < 0) {
            out.non_abbinati << s;
            continue;
        }
        QString quando = v(*s, "qslrdate");
        if (quando.isEmpty())
            quando = s->get(date).trimmed();
        if (quando.isEmpty())
            quando = oggi.toString(QStringLiteral("yyyyMMdd"));
        Qso& q = *log[migliore];
        bool cambiato = false;
        // "V" (verified) says more than "Y": such a record keeps its flag and its date.
        if (q.get(rcvd).trimmed().toUpper() == u"V") {
            if (q.get(date).trimmed().isEmpty()) {
                q.set(date, quando);
                cambiato = true;
            }
        } else if (q.get(rcvd) != u"Y" || q.get(date) != quando) {
            q.set(rcvd, u"Y");
            q.set(date, quando);
            cambiato = true;
        }
        if (cambiato && !contati.contains(migliore)) {
            contati.insert(migliore);
            ++out.aggiornati;
        }
    }
    out.cambiato = out.aggiornati > 0;
    return out;
}

QsoList riduci_duplicati(const QsoList& qsos)
{
    QSet<QString> visti;
    QsoList out;
    for (const QsoPtr& q : qsos) {
        const QString call = v(*q, "call").toUpper();
        if (call.isEmpty())
            continue;
        const QString k = QStringList{call, v(*q, "qso_date"), v(*q, "time_on"), v(*q, "band").toUpper(),
                                      v(*q, "mode").toUpper()}
                              .join(u'\x1f');
        if (!visti.contains(k)) {
            visti.insert(k);
            out << q;
        }
    }
    return out;
}

ChiaveRevisione chiave_revisione(const Qso& q)
{
    return {v(q, "call").toUpper(), v(q, "qso_date"), v(q, "band").toUpper(), v(q, "mode").toUpper().left(4)};
}

QString chiave_testo(const ChiaveRevisione& k)
{
    return QStringList{std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)}.join(u'\x1f');
}

QsoList riduci_revisione(const QsoList& qsos)
{
    QSet<QString> visti;
    QsoList out;
    for (const QsoPtr& q : qsos) {
        const ChiaveRevisione k = chiave_revisione(*q);
        if (std::get<0>(k).isEmpty())
            continue;
        if (const QString t = chiave_testo(k); !visti.contains(t)) {
            visti.insert(t);
            out << q;
        }
    }
    return out;
}

QString chiave_log(const Qso& q)
{
    return QStringList{v(q, "qso_date"), v(q, "band").toUpper(), v(q, "mode").toUpper().left(4)}.join(u'\x1f');
}

bool is_swl_call(const QString& callsign)
{
    const QString t = callsign.trimmed().toUpper();
    if (t.isEmpty())
        return false;
    if (t.contains(u"SWL"))
        return true;
    // The base is the longest "/" part (QA9XYZ of F/QA9XYZ/P); it has a digit and ends in a letter.
    static const QRegularExpression parti(QStringLiteral("^[A-Z0-9]+(/[A-Z0-9]+)*$"));
    if (!parti.match(t).hasMatch())
        return true;
    QString base;
    for (const QString& p : t.split(u'/'))
        if (p.size() > base.size())
            base = p;
    static const QRegularExpression forma(QStringLiteral("^[A-Z0-9]{0,3}[0-9][A-Z0-9]*[A-Z]$"));
    return base.size() < 3 || !forma.match(base).hasMatch();
}

QList<QHash<QString, QString>> leggi_swl_log(const QString& testo)
{
    static const QRegularExpression fine(QStringLiteral("<eor>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression campo(QStringLiteral("<([A-Za-z0-9_]+):\\d+[^>]*>([^<]*)"));
    QList<QHash<QString, QString>> out;
    for (const QString& pezzo : testo.split(fine)) {
        QHash<QString, QString> r;
        auto it = campo.globalMatch(pezzo);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString nome = m.captured(1).toLower();
            if (!r.contains(nome))
                r.insert(nome, m.captured(2).trimmed().toUpper());
        }
        if (!r.isEmpty())
            out << r;
    }
    return out;
}

QSet<QString> swl_noti(const QString& testo)
{
    QSet<QString> out;
    for (const auto& r : leggi_swl_log(testo)) {
        // The callsign of a known listener stops at white space.
        const QString call = r.value(QStringLiteral("call")).section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
        if (call.isEmpty())
            continue;
        if (r.value(QStringLiteral("app_eqsl_swl")) == u"Y" || is_swl_call(call))
            out.insert(call);
    }
    return out;
}

QSet<QString> chiavi_swl_log(const QString& testo)
{
    QSet<QString> out;
    for (const auto& r : leggi_swl_log(testo)) {
        const QString call = r.value(QStringLiteral("call"));
        if (!call.isEmpty())
            out.insert(chiave_testo({call, r.value(QStringLiteral("qso_date")), r.value(QStringLiteral("band")),
                                     r.value(QStringLiteral("mode")).left(4)}));
    }
    return out;
}

int aggiungi_a_swl_log(const QString& path, const QsoList& qsos)
{
    if (path.trimmed().isEmpty())
        throw std::runtime_error("Percorso del file SWL vuoto");
    QByteArray out;
    if (QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Impossibile leggere %1: %2").arg(path, f.errorString()).toStdString());
        out = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw std::runtime_error(QStringLiteral("Impossibile leggere %1: %2").arg(path, f.errorString()).toStdString());
    }
    const bool nuovo = out.isEmpty();
    QSet<QString> gia = chiavi_swl_log(QString::fromUtf8(out));
    const qsizetype vecchi = out.size();
    if (nuovo)
        out += adif::header_variante_d().toUtf8();
    int scritti = 0;
    for (const QsoPtr& q : qsos) {
        const ChiaveRevisione k = chiave_revisione(*q);
        if (std::get<0>(k).isEmpty() || gia.contains(chiave_testo(k)))
            continue;
        gia.insert(chiave_testo(k));
        out += adif::record_variante_d(*q).toUtf8();
        ++scritti;
    }
    // The old text and the new lines go down whole through a temporary file: an append that
    // fails part-way (a full disk) would leave a record cut in two, which swallows the next one.
    if (out.size() != vecchi) {
        try {
            scrivi_file_atomico(path, out);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(QStringLiteral("Impossibile scrivere %1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
        }
    }
    return scritti;
}

void scrivi_adif_revisione(const QString& path, const QsoList& qsos)
{
    QString out = adif::header_variante_d();
    for (const QsoPtr& q : qsos)
        out += adif::record_variante_d(*q);
    scrivi_file_atomico(path, out.toUtf8());
}

} // namespace ludrano::conferme
