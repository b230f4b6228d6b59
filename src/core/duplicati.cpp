#include "core/duplicati.h"
#include "core/ordine_data_ora.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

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

// The key as one text, to compare records by: its parts joined, the date (when it takes
// part) as written. One string per record, where the parts would take four.
QString testo_chiave(const Qso& q, const Criteri& c, bool con_data)
{
    QString t;
    t.reserve(32);
    for (const auto& [attiva, id] : {std::pair{c.callsign, kCall}, std::pair{c.banda, kBand}, std::pair{c.modo, kMode}}) {
        if (attiva)
            t += q.view(id).trimmed();
        t += QChar(0x1F);
    }
    t = std::move(t).toUpper();
    if (con_data)
        t += q.view(kData).trimmed();
    return t;
}

// A record's place in the search: its key (numbered in order of first occurrence), its
// minute count and its position in the log.
struct VoceRicerca {
    qsizetype chiave;
    qint64 minuti;
    qsizetype posizione;
};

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
    // The time padded on the left with zeros to four characters.
    QStringView t = q.view(kOra).trimmed();
    QString riempita;
    if (t.size() < 4) {
        riempita = QString(4 - t.size(), u'0') + t.toString();
        t = riempita;
    }
    const auto ore = cifre(t.mid(0, 2)), minuti = cifre(t.mid(2, 2));
    if (!ore || !minuti)
        return std::nullopt;
    return data.toJulianDay() * 1440 + *ore * 60 + *minuti;
}

quint64 chiave_contatto(const Qso& q)
{
    // FNV-1a over the parts, each closed by a separator no field holds.
    quint64 h = 14695981039346656037ull;
    const auto aggiungi = [&h](char16_t c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    for (const FieldId id : {kCall, kBand, kMode}) {
        for (const QChar c : q.view(id).trimmed())
            aggiungi(c.toUpper().unicode());
        aggiungi(0x1F);
    }
    for (const QChar c : q.view(kData).trimmed())
        aggiungi(c.unicode());
    aggiungi(0x1F);
    // Without a minute count, the time as written: such records still compare.
    if (const auto m = minuti_assoluti(q)) {
        for (quint64 v = static_cast<quint64>(*m), k = 0; k < 8; ++k, v >>= 8)
            aggiungi(static_cast<char16_t>(v & 0xFF));
    } else {
        aggiungi(0x1E);
        for (const QChar c : q.view(kOra).trimmed())
            aggiungi(c.unicode());
    }
    return h;
}

QSet<quint64> chiavi_contatti(const QsoList& l)
{
    QSet<quint64> s;
    s.reserve(l.size());
    for (const QsoPtr& q : l)
        s.insert(chiave_contatto(*q));
    return s;
}

qsizetype fuori_da(const QsoList& file, const QSet<quint64>& chiavi)
{
    qsizetype n = 0;
    for (const QsoPtr& q : file)
        n += !chiavi.contains(chiave_contatto(*q));
    return n;
}

QList<Gruppo> trova_gruppi(const QsoList& log, const Criteri& c)
{
    const bool con_data = !c.tolleranza_attiva && c.data;
    QHash<QString, qsizetype> indice;
    indice.reserve(log.size());
    std::vector<VoceRicerca> voci;
    voci.reserve(static_cast<size_t>(log.size()));
    for (qsizetype i = 0; i < log.size(); ++i) {
        const Qso& q = *log[i];
        // A key takes its place at its first record, whether or not that record has a time.
        QString t = testo_chiave(q, c, con_data);
        auto k = indice.constFind(t);
        if (k == indice.cend())
            k = indice.insert(std::move(t), indice.size());
        qint64 minuti = 0;
        if (c.tolleranza_attiva) {
            const auto m = minuti_assoluti(q);
            if (!m)
                continue;
            minuti = *m;
        }
        voci.push_back({*k, minuti, i});
    }
    // Keys in order of first occurrence; within a key by minute count (all 0 without the
    // tolerance), equal counts in log order.
    std::stable_sort(voci.begin(), voci.end(), [](const VoceRicerca& a, const VoceRicerca& b) {
        return a.chiave != b.chiave ? a.chiave < b.chiave : a.minuti < b.minuti;
    });

    QList<Gruppo> gruppi;
    for (size_t inizio = 0; inizio < voci.size();) {
        // A run: the same key and, with the tolerance, each gap to the previous record within it.
        size_t fine = inizio + 1;
        while (fine < voci.size() && voci[fine].chiave == voci[inizio].chiave &&
               (!c.tolleranza_attiva || voci[fine].minuti - voci[fine - 1].minuti <= c.tolleranza))
            ++fine;
        if (fine - inizio >= 2) {
            const Qso& primo = *log[voci[inizio].posizione];
            Gruppo g{chiave(primo, c), {}};
            if (con_data)
                g.chiave << primo.view(kData).trimmed().toString();
            g.qsos.reserve(static_cast<qsizetype>(fine - inizio));
            for (size_t v = inizio; v < fine; ++v)
                g.qsos.append(log[voci[v].posizione]);
            gruppi.append(std::move(g));
        }
        inizio = fine;
    }
    return gruppi;
}

QsoList senza(const QsoList& lista, const QsoList& via)
{
    return non_nel_log(via, lista);
}

// Among the records added since that stand after its anchor, a returning record takes the
// place their date and time give it; with nothing added, its old place.
QsoList rimetti(const QsoList& attuale, const QsoList& prima, const QsoList& rimossi)
{
    QSet<const Qso*> presenti, da_rimettere, di_prima;
    for (const QsoPtr& q : attuale)
        presenti.insert(q.get());
    for (const QsoPtr& q : rimossi)
        if (!presenti.contains(q.get()))
            da_rimettere.insert(q.get());
    di_prima.reserve(prima.size());
    for (const QsoPtr& q : prima)
        di_prima.insert(q.get());

    QsoList in_testa;
    QHash<const Qso*, QsoList> dopo;
    const Qso* ancora = nullptr;
    for (const QsoPtr& q : prima) {
        if (da_rimettere.remove(q.get()))
            (ancora ? dopo[ancora] : in_testa).append(q);
        else if (presenti.contains(q.get()))
            ancora = q.get();
    }
    QsoList out;
    out.reserve(attuale.size() + rimossi.size());
    qsizetype i = 0;
    // A group goes after its anchor; contacts added since that stand there (before the next
    // record of before) keep the log's date order with it: those earlier than a returning
    // contact go first, and on equal times the returning one, which was there before.
    const auto rimetti_gruppo = [&](const QsoList& gruppo) {
        for (const QsoPtr& g : gruppo) {
            const ChiaveDataOra k = chiave_data_ora(*g);
            while (i < attuale.size() && !di_prima.contains(attuale[i].get())
                   && precede(chiave_data_ora(*attuale[i]), k))
                out.append(attuale[i++]);
            out.append(g);
        }
    };
    rimetti_gruppo(in_testa);
    while (i < attuale.size()) {
        const QsoPtr& q = attuale[i++];
        out.append(q);
        if (auto it = dopo.constFind(q.get()); it != dopo.cend())
            rimetti_gruppo(*it);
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
