#include "core/duplicati.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace ludrano::duplicati {

namespace {

// Plain decimal digits only: "12:30" or "1a" are not a time.
std::optional<int> cifre(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    int n = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

const FieldId kCall = field_id(u"call");
const FieldId kBand = field_id(u"band");
const FieldId kMode = field_id(u"mode");
const FieldId kData = field_id(u"qso_date");
const FieldId kOra = field_id(u"time_on");

QStringList chiave(const Qso& q, const Criteri& c)
{
    const auto parte = [&](bool attiva, FieldId id) {
        return attiva ? q.view(id).trimmed().toString().toUpper() : QString();
    };
    return {parte(c.callsign, kCall), parte(c.banda, kBand), parte(c.modo, kMode)};
}

// Keys in the order they first occur, each with its records in log order.
template <typename F>
QList<std::pair<QStringList, QsoList>> per_chiave(const QsoList& log, F chiave_di)
{
    QList<std::pair<QStringList, QsoList>> out;
    QHash<QString, qsizetype> indice;
    for (const QsoPtr& q : log) {
        QStringList k = chiave_di(*q);
        const QString h = k.join(QChar(0x1F));
        auto it = indice.constFind(h);
        if (it == indice.cend()) {
            indice.insert(h, out.size());
            out.append({std::move(k), QsoList{q}});
        } else {
            out[*it].second.append(q);
        }
    }
    return out;
}

} // namespace

qint64 leggi_tolleranza(const QString& testo)
{
    bool ok = false;
    const qint64 n = testo.trimmed().toLongLong(&ok);
    return ok ? n : 1;
}

std::optional<qint64> minuti_assoluti(const Qso& q)
{
    const QStringView d = q.view(kData).trimmed();
    if (d.size() != 8)
        return std::nullopt;
    const auto anno = cifre(d.mid(0, 4)), mese = cifre(d.mid(4, 2)), giorno = cifre(d.mid(6, 2));
    if (!anno || !mese || !giorno)
        return std::nullopt;
    const QDate data(*anno, *mese, *giorno);
    if (!data.isValid())
        return std::nullopt;
    QString t = q.view(kOra).trimmed().toString();
    if (t.size() < 4)
        t = t.rightJustified(4, u'0');
    const auto ore = cifre(QStringView(t).mid(0, 2)), minuti = cifre(QStringView(t).mid(2, 2));
    if (!ore || !minuti)
        return std::nullopt;
    return data.toJulianDay() * 1440 + *ore * 60 + *minuti;
}

QList<Gruppo> trova_gruppi(const QsoList& log, const Criteri& c)
{
    QList<Gruppo> gruppi;
    if (!c.tolleranza_attiva) {
        const auto chiavi = per_chiave(log, [&](const Qso& q) {
            QStringList k = chiave(q, c);
            if (c.data)
                k << q.view(kData).trimmed().toString();
            return k;
        });
        for (const auto& [k, qsos] : chiavi)
            if (qsos.size() >= 2)
                gruppi.append({k, qsos});
        return gruppi;
    }
    for (const auto& voce : per_chiave(log, [&](const Qso& q) { return chiave(q, c); })) {
        const auto& [k, qsos] = voce;
        std::vector<std::pair<qint64, QsoPtr>> contati;
        for (const QsoPtr& q : qsos)
            if (const auto m = minuti_assoluti(*q))
                contati.emplace_back(*m, q);
        std::stable_sort(contati.begin(), contati.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QsoList corsa;
        qint64 ultimo = 0;
        const auto chiudi_corsa = [&] {
            if (corsa.size() >= 2)
                gruppi.append({voce.first, corsa});
            corsa.clear();
        };
        for (const auto& [m, q] : contati) {
            if (!corsa.isEmpty() && m - ultimo > c.tolleranza)
                chiudi_corsa();
            corsa.append(q);
            ultimo = m;
        }
        chiudi_corsa();
    }
    return gruppi;
}

QsoList senza(const QsoList& lista, const QsoList& via)
{
    QSet<const Qso*> togli;
    for (const QsoPtr& q : via)
        togli.insert(q.get());
    QsoList out;
    out.reserve(lista.size());
    for (const QsoPtr& q : lista)
        if (!togli.contains(q.get()))
            out.append(q);
    return out;
}

QsoList rimetti(const QsoList& attuale, const QsoList& prima, const QsoList& rimossi)
{
    QSet<const Qso*> presenti, da_rimettere;
    for (const QsoPtr& q : attuale)
        presenti.insert(q.get());
    for (const QsoPtr& q : rimossi)
        if (!presenti.contains(q.get()))
            da_rimettere.insert(q.get());

    QsoList in_testa;
    QHash<const Qso*, QsoList> dopo;
    const Qso* ancora = nullptr;
    for (const QsoPtr& q : prima) {
        if (da_rimettere.remove(q.get()))
            (ancora ? dopo[ancora] : in_testa).append(q);
        else if (presenti.contains(q.get()))
            ancora = q.get();
    }
    QsoList out = in_testa;
    out.reserve(attuale.size() + in_testa.size() + dopo.size());
    for (const QsoPtr& q : attuale) {
        out.append(q);
        if (auto it = dopo.constFind(q.get()); it != dopo.cend())
            out.append(*it);
    }
    return out;
}

Passo togli(QsoList& log, const QsoList& via)
{
    QSet<const Qso*> togliere;
    for (const QsoPtr& q : via)
        togliere.insert(q.get());
    Passo p{log, {}};
    QsoList resto;
    resto.reserve(log.size());
    for (const QsoPtr& q : log)
        (togliere.contains(q.get()) ? p.rimossi : resto).append(q);
    log = std::move(resto);
    return p;
}

QsoList annulla(const QsoList& attuale, const Passo& passo)
{
    return rimetti(attuale, passo.prima, passo.rimossi);
}

} // namespace ludrano::duplicati
