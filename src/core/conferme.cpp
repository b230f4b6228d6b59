#include "core/conferme.h"

#include "config.h"
#include "core/adif.h"
#include "core/file_atomico.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace ludrano::conferme {

namespace {

QString v(const Qso& q, const char* nome)
{
    return q.get(QString::fromLatin1(nome)).trimmed();
}

// Seconds of the day of an HHMM or HHMMSS time, nothing for anything else.
std::optional<int> secondi(QStringView t)
{
    if ((t.size() != 4 && t.size() != 6) || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const auto due = [&t](int i) { return (t[i].unicode() - '0') * 10 + (t[i + 1].unicode() - '0'); };
    const int h = due(0), m = due(2), s = t.size() == 6 ? due(4) : 0;
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

// The UTC moment of a qso_date and an HHMM or HHMMSS time_on, in seconds; nothing when
// either is missing or no real date and time. Read by hand: the merge reads it for every
// contact of the log.
std::optional<qint64> istante(QStringView data, QStringView ora)
{
    const auto s = secondi(ora);
    if (!s || data.size() != 8 || !std::all_of(data.begin(), data.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }))
        return std::nullopt;
    int cifre[8];
    for (int i = 0; i < 8; ++i)
        cifre[i] = data[i].unicode() - '0';
    const QDate d(cifre[0] * 1000 + cifre[1] * 100 + cifre[2] * 10 + cifre[3], cifre[4] * 10 + cifre[5],
                  cifre[6] * 10 + cifre[7]);
    if (!d.isValid())
        return std::nullopt;
    return d.toJulianDay() * 86400 + *s;
}

const FieldId kIdCallConf = field_id(u"call"), kIdBandaConf = field_id(u"band"), kIdModoConf = field_id(u"mode"),
              kIdSottomodoConf = field_id(u"submode"), kIdDataConf = field_id(u"qso_date"), kIdOraConf = field_id(u"time_on"),
              kIdQslrdateConf = field_id(u"qslrdate");

// Appends s with its letters in capitals (maiuscole) or in small letters; ASCII by hand, the
// rest as QString maps it. The merge keys every contact of the log with it.
void aggiungi_in_caso(QString& k, QStringView s, bool maiuscole)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            k += maiuscole ? c.toUpper() : c.toLower();
        else if (maiuscole && u >= 'a' && u <= 'z')
            k += QChar(u - 'a' + 'A');
        else if (!maiuscole && u >= 'A' && u <= 'Z')
            k += QChar(u - 'A' + 'a');
        else
            k += c;
    }
}

// Callsign, band and mode group of a record: what a confirmation and its contact share.
QString chiave_conferma(const Qso& q, QStringView call)
{
    QStringView modo = q.view(kIdModoConf).trimmed();
    if (modo.isEmpty())
        modo = q.view(kIdSottomodoConf).trimmed();
    const QStringView banda = q.view(kIdBandaConf).trimmed();
    QString k;
    k.reserve(call.size() + banda.size() + 3);
    aggiungi_in_caso(k, call, true);
    k += u'\x1f';
    aggiungi_in_caso(k, banda, false);
    k += u'\x1f';
    k += QChar(u'0' + static_cast<int>(gruppo_modo(modo)));
    return k;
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

GruppoModo gruppo_modo(QStringView modo)
{
    modo = modo.trimmed();
    if (modo.isEmpty())
        return GruppoModo::Nessuno;
    // The names are short ASCII: compared in capitals, in a small buffer (the merge asks this for
    // every contact of the log). A longer or non-ASCII name is no name of these groups.
    char nome[16];
    if (modo.size() >= qsizetype(sizeof nome))
        return GruppoModo::Dati;
    for (qsizetype i = 0; i < modo.size(); ++i) {
        const char16_t u = modo[i].unicode();
        if (u >= 0x80)
            return GruppoModo::Dati;
        nome[i] = static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
    }
    nome[modo.size()] = 0;
    const auto uno_di = [&nome](std::initializer_list<const char*> nomi) {
        for (const char* n : nomi)
            if (std::strcmp(nome, n) == 0)
                return true;
        return false;
    };
    if (uno_di({"CW"}))
        return GruppoModo::Cw;
    if (uno_di({"PHONE", "SSB", "USB", "LSB", "AM", "FM", "DIGITALVOICE", "DSTAR", "C4FM", "DMR", "FREEDV", "M17"}))
        return GruppoModo::Fonia;
    if (uno_di({"IMAGE", "SSTV", "FAX", "ATV"}))
        return GruppoModo::Immagine;
    return GruppoModo::Dati;
}

Conferme::Conferme(const QsoList& scaricati, const QString& campo_date, const QDate& oggi, const std::atomic<bool>* fermo)
{
    const FieldId date = field_id(campo_date);
    const QString giorno = oggi.toString(QStringLiteral("yyyyMMdd"));
    m_voci.reserve(static_cast<std::size_t>(scaricati.size()));
    for (const QsoPtr& s : scaricati) {
        if (fermo && m_voci.size() % 4096 == 0 && fermo->load(std::memory_order_relaxed)) {
            m_voci.clear();
            m_per_chiave.clear();
            return;
        }
        Voce v{s, istante(s->view(kIdDataConf).trimmed(), s->view(kIdOraConf).trimmed()), s->view(kIdDataConf).trimmed().toString(), {}};
        v.quando = s->view(kIdQslrdateConf).trimmed().toString();
        if (v.quando.isEmpty())
            v.quando = s->view(date).trimmed().toString();
        if (v.quando.isEmpty())
            v.quando = giorno;
        if (const QStringView call = s->view(kIdCallConf).trimmed(); !call.isEmpty())
            m_per_chiave[chiave_conferma(*s, call)].push_back(static_cast<int>(m_voci.size()));
        m_voci.push_back(std::move(v));
    }
}

namespace {
// How a pair of a confirmation and a contact ranks, best first.
enum class Rango { Orari, ContattoOrario, ContattoSenzaOra };
} // namespace

EsitoMerge applica_conferme(const QsoList& log, const Conferme& conferme, const QString& campo_rcvd,
                            const QString& campo_date, const std::atomic<bool>* fermo)
{
    EsitoMerge out;
    // Looked at every so many steps, whatever the steps are (contacts read, pairs weighed,
    // records marked): a group of thousands of reports of one call is as long as a log.
    qsizetype passi = 0;
    const auto fermato = [fermo, &passi](qsizetype quanti = 1) {
        const qsizetype prima = passi;
        passi += quanti;
        return fermo && prima / 4096 != passi / 4096 && fermo->load(std::memory_order_relaxed);
    };
    // Every pair of a confirmation and a contact that may go together. Keyed without the date:
    // a contact just before midnight matches a report dated the next day.
    struct Coppia {
        Rango rango;
        qint64 distanza;
        int voce, contatto;
    };
    std::vector<Coppia> coppie;
    coppie.reserve(static_cast<std::size_t>(conferme.size()));
    if (!conferme.m_per_chiave.isEmpty()) {
        for (int i = 0; i < log.size(); ++i) {
            if (fermato()) {
                out.fermato = true;
                return out;
            }
            prefetch_avanti(log, i);
            if (!log[i])
                continue;
            const Qso& q = *log[i];
            const QStringView call = q.view(kIdCallConf).trimmed();
            if (call.isEmpty())
                continue;
            const auto it = conferme.m_per_chiave.constFind(chiave_conferma(q, call));
            if (it == conferme.m_per_chiave.constEnd())
                continue;
            if (fermato(static_cast<qsizetype>(it->size()))) {
                out.fermato = true;
                return out;
            }
            const QStringView data = q.view(kIdDataConf).trimmed();
            const auto tl = istante(data, q.view(kIdOraConf).trimmed());
            for (int k : *it) {
                const Conferme::Voce& v = conferme.m_voci[static_cast<std::size_t>(k)];
                // Both times known: 30 minutes on the UTC date and time together; else the same date.
                const bool con_ore = v.istante && tl;
                if (con_ore ? std::abs(*v.istante - *tl) <= 30 * 60 : data == v.data) {
                    const Rango r = con_ore ? Rango::Orari : tl ? Rango::ContattoOrario : Rango::ContattoSenzaOra;
                    coppie.push_back({r, con_ore ? std::abs(*v.istante - *tl) : 0, k, i});
                }
            }
        }
    }
    // The pairs timed on both sides first, nearest first; then a record without a time takes a
    // timed contact of its date; a contact known by its date alone comes last, so it takes only
    // what no timed contact took.
    std::sort(coppie.begin(), coppie.end(), [](const Coppia& a, const Coppia& b) {
        return std::tie(a.rango, a.distanza, a.voce, a.contatto) < std::tie(b.rango, b.distanza, b.voce, b.contatto);
    });
    if (fermato(static_cast<qsizetype>(coppie.size()))) {
        out.fermato = true;
        return out;
    }
    // The contacts of each record in that order (compressed rows), and the pairs taken in it.
    std::vector<int> inizio(static_cast<std::size_t>(conferme.size()) + 1, 0), vicini(coppie.size());
    for (const Coppia& c : coppie)
        ++inizio[static_cast<std::size_t>(c.voce) + 1];
    for (std::size_t k = 1; k < inizio.size(); ++k)
        inizio[k] += inizio[k - 1];
    std::vector<int> riempiti(inizio.begin(), inizio.end() - 1);
    std::vector<int> contatto_di(static_cast<std::size_t>(conferme.size()), -1);
    std::vector<int> voce_di(static_cast<std::size_t>(log.size()), -1);
    for (const Coppia& c : coppie) {
        vicini[static_cast<std::size_t>(riempiti[static_cast<std::size_t>(c.voce)]++)] = c.contatto;
        if (contatto_di[static_cast<std::size_t>(c.voce)] >= 0 || voce_di[static_cast<std::size_t>(c.contatto)] >= 0)
            continue;
        contatto_di[static_cast<std::size_t>(c.voce)] = c.contatto;
        voce_di[static_cast<std::size_t>(c.contatto)] = c.voce;
    }
    // Then the most records matched: a record left out takes a contact along a chain of
    // records that each move to another contact of theirs, the first free one reached.
    struct Passo {
        int voce, prossimo, via; // via: the contact this record gives up to the one before it
    };
    std::vector<Passo> catena;
    std::vector<int> visto(static_cast<std::size_t>(log.size()), -1);
    for (int v = 0; v < conferme.size(); ++v) {
        if (contatto_di[static_cast<std::size_t>(v)] >= 0 || inizio[static_cast<std::size_t>(v)] == inizio[static_cast<std::size_t>(v) + 1])
            continue;
        catena.assign(1, {v, inizio[static_cast<std::size_t>(v)], -1});
        while (!catena.empty()) {
            if (fermato()) {
                out.fermato = true;
                return out;
            }
            Passo& p = catena.back();
            if (p.prossimo == inizio[static_cast<std::size_t>(p.voce) + 1]) {
                catena.pop_back();
                continue;
            }
            const int c = vicini[static_cast<std::size_t>(p.prossimo++)];
            if (visto[static_cast<std::size_t>(c)] == v)
                continue;
            visto[static_cast<std::size_t>(c)] = v;
            if (const int altra = voce_di[static_cast<std::size_t>(c)]; altra >= 0) {
                catena.push_back({altra, inizio[static_cast<std::size_t>(altra)], c});
                continue;
            }
            for (int libero = c; !catena.empty(); catena.pop_back()) {
                const Passo& q = catena.back();
                contatto_di[static_cast<std::size_t>(q.voce)] = libero;
                voce_di[static_cast<std::size_t>(libero)] = q.voce;
                libero = q.via;
            }
        }
    }

    const FieldId rcvd = field_id(campo_rcvd), date = field_id(campo_date);
    for (std::size_t k = 0; k < conferme.m_voci.size(); ++k) {
        if (fermato()) {
            out = {};
            out.fermato = true;
            return out;
        }
        const Conferme::Voce& v = conferme.m_voci[k];
        if (contatto_di[k] < 0) {
            out.non_abbinati << v.record;
            continue;
        }
        Qso& q = *log[contatto_di[k]];
        bool cambiato = false;
        // "V" (verified) says more than "Y": such a record keeps its flag and its date.
        if (q.view(rcvd).trimmed().compare(u"V", Qt::CaseInsensitive) == 0) {
            if (q.view(date).trimmed().isEmpty()) {
                q.set(date, v.quando);
                cambiato = true;
            }
        } else if (q.view(rcvd) != u"Y" || q.view(date) != v.quando) {
            q.set(rcvd, u"Y");
            q.set(date, v.quando);
            cambiato = true;
        }
        if (cambiato)
            ++out.aggiornati;
    }
    out.cambiato = out.aggiornati > 0;
    return out;
}

MergeSuCopia unisci_su_copia(CopiaLog copia, const Conferme& conferme, const QString& campo_rcvd,
                             const QString& campo_date, const std::atomic<bool>* fermo, bool riduci)
{
    MergeSuCopia m;
    m.copia = std::move(copia);
    m.esito = applica_conferme(m.copia.copie, conferme, campo_rcvd, campo_date, fermo);
    if (!m.esito.fermato && !m.indice.aggiorna(m.copia.copie, fermo))
        m.esito.fermato = true;
    if (!m.esito.fermato && riduci) {
        m.esito.non_abbinati_ridotti = riduci_duplicati(m.esito.non_abbinati, fermo);
        m.esito.fermato = fermo && fermo->load(std::memory_order_relaxed);
    }
    return m;
}

bool adotta_merge(const QsoList& log, MergeSuCopia& m)
{
    if (m.esito.fermato || !stessi_record(log, m.copia.record, m.copia.versioni))
        return false;
    for (qsizetype i = 0; i < log.size(); ++i) {
        Qso* copia = m.copia.copie[i].get();
        // A copy the merge marked has a stamp of its own; the record takes its content (and the
        // stamp with it), and the copy keeps the old content, to be freed elsewhere.
        if (copia && copia->versione() != m.copia.versioni[std::size_t(i)])
            std::swap(*log[i], *copia);
    }
    m.indice.adotta(log);
    return true;
}

EsitoMerge merge_download_in_log(const QsoList& log, const QsoList& scaricati, const QString& campo_rcvd,
                                 const QString& campo_date, const QDate& oggi)
{
    return applica_conferme(log, Conferme(scaricati, campo_date, oggi), campo_rcvd, campo_date);
}

QsoList riduci_duplicati(const QsoList& qsos, const std::atomic<bool>* fermo)
{
    QSet<QString> visti;
    QsoList out;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        if (fermo && i % 4096 == 0 && fermo->load(std::memory_order_relaxed))
            return {};
        const QsoPtr& q = qsos[i];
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

QsoList non_confermati(const QsoList& qsos, const std::atomic<bool>* fermo)
{
    QsoList out;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        if (fermo && i % 4096 == 0 && fermo->load(std::memory_order_relaxed))
            return {};
        if (qsos[i]->get(u"qsl_rcvd").trimmed().toUpper() != u"Y")
            out << qsos[i];
    }
    return riduci_duplicati(out, fermo);
}

QsoList riduci_revisione(const QsoList& qsos, const std::atomic<bool>* fermo)
{
    QSet<QString> visti;
    QsoList out;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        if (fermo && i % 4096 == 0 && fermo->load(std::memory_order_relaxed))
            return {};
        const QsoPtr& q = qsos[i];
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

namespace {

// A look at the watch's flag every so many side-log records.
void guarda_swl(const adif::Sorveglianza* s, qsizetype i)
{
    if (s && s->fermo && i % 4096 == 0 && s->fermo->load(std::memory_order_relaxed))
        throw adif::LetturaFermata();
}

} // namespace

QList<QHash<QString, QString>> leggi_swl_log(const QString& testo, adif::Sorveglianza* sorveglianza)
{
    // Read as every ADIF file is, its tags walked with their lengths: a message holding
    // "<EOR>" or "a < b" splits no record.
    QList<QHash<QString, QString>> out;
    const QsoList letti = adif::leggi_adif_tollerante(testo, adif::Ripetuti::PrimoVince, false, sorveglianza);
    for (qsizetype i = 0; i < letti.size(); ++i) {
        guarda_swl(sorveglianza, i);
        const Qso& q = *letti[i];
        QHash<QString, QString> r;
        for (int c = 0; c < q.size(); ++c)
            if (!r.contains(q.name_at(c)))
                r.insert(q.name_at(c), q.value_at(c).trimmed().toString().toUpper());
        if (!r.isEmpty())
            out << r;
    }
    return out;
}

QSet<QString> swl_noti(const QString& testo, adif::Sorveglianza* sorveglianza)
{
    QSet<QString> out;
    const auto letti = leggi_swl_log(testo, sorveglianza);
    for (qsizetype i = 0; i < letti.size(); ++i) {
        guarda_swl(sorveglianza, i);
        const auto& r = letti[i];
        // The callsign of a known listener stops at white space.
        const QString call = r.value(QStringLiteral("call")).section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
        if (call.isEmpty())
            continue;
        if (r.value(QStringLiteral("app_eqsl_swl")) == u"Y" || is_swl_call(call))
            out.insert(call);
    }
    return out;
}

std::optional<RigheRevisione> prepara_revisione(const QsoList& qsos, const QString& testo_swl_log,
                                                adif::Sorveglianza* sorveglianza)
{
    const std::atomic<bool>* fermo = sorveglianza ? sorveglianza->fermo : nullptr;
    const auto fermato = [fermo] { return fermo && fermo->load(std::memory_order_relaxed); };
    RigheRevisione out;
    out.righe = riduci_revisione(qsos, fermo);
    QSet<QString> noti;
    try {
        if (!fermato())
            noti = swl_noti(testo_swl_log, sorveglianza);
    } catch (const adif::LetturaFermata&) {
        return std::nullopt;
    }
    if (fermato())
        return std::nullopt;
    out.swl.reserve(static_cast<std::size_t>(out.righe.size()));
    for (qsizetype i = 0; i < out.righe.size(); ++i) {
        if (i % 4096 == 0 && fermato())
            return std::nullopt;
        const Qso& q = *out.righe[i];
        const QString call = v(q, "call").toUpper();
        out.swl.push_back(v(q, "app_eqsl_swl").toUpper() == u"Y" || is_swl_call(call) || noti.contains(call));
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

int aggiungi_a_swl_log(const QString& path, const QsoList& qsos, const SorveglianzaScrittura* sorveglianza)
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
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        guarda_scrittura(sorveglianza, i);
        const QsoPtr& q = qsos[i];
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
            throw std::runtime_error(
                T("scrittura_file_err", {{"f", path}, {"err", QString::fromUtf8(e.what())}}).toStdString());
        }
    }
    return scritti;
}

void scrivi_adif_revisione(const QString& path, const QsoList& qsos, const SorveglianzaScrittura* sorveglianza)
{
    QString out = adif::header_variante_d();
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        guarda_scrittura(sorveglianza, i);
        out += adif::record_variante_d(*qsos[i]);
    }
    scrivi_file_atomico(path, out.toUtf8());
}

} // namespace ludrano::conferme
