#include "core/indice_log.h"

#include "core/ricerca.h"
#include "utils/bandplan.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <string_view>

namespace ludrano {

namespace {

// What a field of a record stands for in the index.
enum : std::uint8_t {
    kRicerca = 1,  // one of the search fields
    kPaese = 2,
    kBanda = 4,
    kOpzionale = 8, // an optional grid column; the column's bit is in the high nibble
};
// The fields of the sidebar lists (not flags: each is its own field).
enum Lista : std::uint8_t { kNessuna, kModo, kPropagazione, kSatellite };

struct Ruoli {
    std::vector<std::uint8_t> ruolo; // by field id
    std::vector<Lista> lista;        // by field id
    Ruoli()
    {
        for (const auto& [nome, l] : {std::pair{u"mode", kModo}, std::pair{u"prop_mode", kPropagazione},
                                      std::pair{u"sat_name", kSatellite}}) {
            const FieldId id = field_id(nome);
            if (id >= lista.size())
                lista.resize(std::size_t{id} + 1, kNessuna);
            lista[id] = l;
        }
        const auto segna = [this](QStringView nome, std::uint8_t r) {
            const FieldId id = field_id(nome);
            if (id >= ruolo.size())
                ruolo.resize(std::size_t{id} + 1, 0);
            ruolo[id] |= r;
        };
        for (const char* nome : CAMPI_RICERCA)
            segna(QString::fromLatin1(nome), kRicerca);
        segna(u"country", kPaese);
        segna(u"band", kBanda);
        // Bits of the optional columns, in this order: sat, prop, contest, state.
        segna(u"sat_name", kOpzionale | 0x10);
        segna(u"prop_mode", kOpzionale | 0x20);
        segna(u"contest_id", kOpzionale | 0x40);
        segna(u"state", kOpzionale | 0x80);
    }
    std::uint8_t di(FieldId id) const { return id < ruolo.size() ? ruolo[id] : 0; }
    Lista lista_di(FieldId id) const { return id < lista.size() ? lista[id] : kNessuna; }
};

const Ruoli& ruoli()
{
    static const Ruoli r;
    return r;
}

constexpr const char* kColonneOpzionali[] = {"sat", "prop", "contest", "state"};

bool surrogato(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// One code unit as Qt's case-insensitive search compares it.
char16_t piegato(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    return QChar(c).toCaseFolded().unicode();
}

} // namespace

bool IndiceLog::valido(const QsoList& log) const
{
    return stessi_record(log, m_record, m_versioni);
}

int IndiceLog::Chiavi::slot(QStringView grezzo)
{
    // A log repeats few spellings, so the slot of each raw text is remembered and a record
    // costs one lookup.
    grezzo = grezzo.trimmed();
    if (grezzo.isEmpty())
        return -1;
    const auto it = m_grezzi.constFind(grezzo);
    if (it != m_grezzi.constEnd())
        return *it;
    const QString chiave = grezzo.toString().toUpper();
    int s = m_chiavi.value(chiave, -1);
    if (s < 0) {
        s = static_cast<int>(m_chiavi.size());
        m_chiavi.insert(chiave, s);
        m_per_slot << chiave;
    }
    m_grezzi.insert(grezzo, s);
    return s;
}

QStringList IndiceLog::Chiavi::ordinate(const std::vector<int>& conta) const
{
    QStringList l;
    for (int s = 0; s < m_per_slot.size(); ++s)
        if (conta[s] > 0)
            l << m_per_slot[s];
    std::sort(l.begin(), l.end());
    return l;
}

int IndiceLog::insieme(const std::vector<FieldId>& campi)
{
    const QByteArray chiave(reinterpret_cast<const char*>(campi.data()),
                            static_cast<qsizetype>(campi.size() * sizeof(FieldId)));
    const auto it = m_id_insiemi.constFind(chiave);
    if (it != m_id_insiemi.constEnd())
        return *it;
    const int k = static_cast<int>(m_insiemi.size());
    m_insiemi.push_back(campi);
    m_id_insiemi.insert(chiave, k);
    return k;
}

bool IndiceLog::aggiorna(const QsoList& log, const std::atomic<bool>* fermo)
{
    if (!m_inizio.empty() && valido(log))
        return true;
    if (ricostruisci(log, m_inizio.empty(), fermo))
        return true;
    svuota();
    return false;
}

void IndiceLog::svuota()
{
    *this = IndiceLog();
}

void IndiceLog::adotta(const QsoList& log)
{
    if (static_cast<std::size_t>(log.size()) != m_record.size() || m_inizio.empty()) {
        svuota();
        return;
    }
    for (qsizetype i = 0; i < log.size(); ++i) {
        const Qso* q = log[i].get();
        if ((q ? q->versione() : 0) != m_versioni[std::size_t(i)] || (!q) != (!m_record[std::size_t(i)])) {
            svuota();
            return;
        }
        m_record[std::size_t(i)] = q;
    }
}

bool IndiceLog::ricostruisci(const QsoList& log, bool da_capo, const std::atomic<bool>* fermo)
{
    const auto fermato = [fermo](qsizetype i) { return fermo && i % 4096 == 0 && fermo->load(std::memory_order_relaxed); };
    const qsizetype n = log.size();
    // Where each record stood in the index, when it is there unchanged (same record, same
    // stamp): most refreshes follow an edit, an import or a new contact, and everything
    // else is copied from the index instead of being read again.
    std::vector<qsizetype> da(static_cast<std::size_t>(n), -1);
    qsizetype ritrovati = 0;
    bool in_fila = true; // the records found keep their order
    if (!da_capo) {
        QHash<const Qso*, qsizetype> posizioni; // built once many records are out of place
        qsizetype fuori_posto = 0;
        qsizetype atteso = 0;
        qsizetype ultimo = -1; // the old place of the last record found unchanged
        const auto m = static_cast<qsizetype>(m_record.size());
        for (qsizetype i = 0; i < n; ++i) {
            prefetch_avanti(log, i);
            const Qso* q = log[i].get();
            if (!q)
                continue;
            qsizetype j = -1;
            if (atteso < m && m_record[std::size_t(atteso)] == q)
                j = atteso;
            else if (i < m && m_record[std::size_t(i)] == q)
                j = i;
            else if (atteso + 1 < m && m_record[std::size_t(atteso + 1)] == q)
                j = atteso + 1; // one record removed
            else {
                // A few records out of place (new ones, mostly) are simply read again; only a
                // log rearranged at large is worth a table of where each record stood.
                if (posizioni.isEmpty() && m > 0 && ++fuori_posto > 64) {
                    posizioni.reserve(m);
                    for (qsizetype k = 0; k < m; ++k)
                        if (m_record[std::size_t(k)])
                            posizioni.insert(m_record[std::size_t(k)], k);
                }
                j = posizioni.value(q, -1);
            }
            if (j < 0)
                continue;
            atteso = j + 1;
            if (m_versioni[j] == q->versione()) {
                da[i] = j;
                ++ritrovati;
                in_fila = in_fila && j > ultimo;
                ultimo = j;
            }
        }
        // A log mostly new (another file opened) starts over, which also forgets the keys of
        // the records gone.
        da_capo = ritrovati * 2 < n;
        // Every record of the index still there, unchanged and in order, and more (new
        // contacts, however many came at once): those go into their places, and nothing else
        // is read again.
        if (!da_capo && in_fila && ritrovati == m && n > ritrovati) {
            inserisci_nuovi(log, da);
            return true;
        }
    }
    if (da_capo) {
        std::fill(da.begin(), da.end(), -1);
        m_paesi = {};
        m_bande = {};
        m_modi = {};
        m_satelliti = {};
        m_insiemi.clear();
        m_id_insiemi.clear();
    }

    m_record.resize(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        m_record[std::size_t(i)] = log[i].get();
    const std::vector<std::uint64_t> versioni = std::exchange(m_versioni, {});
    const std::vector<char16_t> testo = std::exchange(m_testo, {});
    const std::vector<std::uint32_t> inizio = std::exchange(m_inizio, {});
    const std::vector<std::uint8_t> lento = std::exchange(m_lento, {});
    const std::vector<std::int32_t> paese = std::exchange(m_paese, {}), banda = std::exchange(m_banda, {}),
                                    modo = std::exchange(m_modo, {}), satellite = std::exchange(m_satellite, {}),
                                    insieme_di = std::exchange(m_insieme, {});
    const std::vector<std::uint8_t> opzionali = std::exchange(m_opzionali, {});

    m_versioni.assign(n, 0);
    m_testo.reserve(testo.size() + 64);
    m_inizio.assign(1, 0);
    m_inizio.reserve(n + 1);
    m_lenti.clear();
    m_lento.assign(n, 0);
    m_paese.assign(n, -1);
    m_banda.assign(n, -1);
    m_modo.assign(n, -1);
    m_satellite.assign(n, -1);
    m_opzionali.assign(n, 0);
    m_insieme.assign(n, -1);

    std::vector<FieldId> pieni;
    for (qsizetype i = 0; i < n; ++i) {
        if (fermato(i))
            return false;
        // The records lie scattered in memory: ask for the next ones while this one is read.
        if (i + 8 < n && da[i + 8] < 0)
            __builtin_prefetch(log[i + 8].get());
        if (const qsizetype j = da[i]; j >= 0) {
            m_versioni[i] = versioni[j]; // found with this stamp
            m_testo.insert(m_testo.end(), testo.begin() + inizio[j], testo.begin() + inizio[j + 1]);
            m_lento[i] = lento[j];
            m_paese[i] = paese[j];
            m_banda[i] = banda[j];
            m_modo[i] = modo[j];
            m_satellite[i] = satellite[j];
            m_opzionali[i] = opzionali[j];
            m_insieme[i] = insieme_di[j];
        } else if (const Qso* q = log[i].get()) {
            m_lento[i] = leggi_record(i, *q, m_testo, pieni);
        }
        if (m_lento[i])
            m_lenti.push_back(static_cast<std::uint32_t>(i));
        m_inizio.push_back(static_cast<std::uint32_t>(m_testo.size()));
    }
    riassumi();
    return true;
}

void IndiceLog::riassumi()
{
    const auto n = static_cast<qsizetype>(m_record.size());
    for (Chiavi* c : {&m_paesi, &m_bande, &m_modi, &m_satelliti})
        c->fine_giro();
    m_num_paesi = m_paesi.quante();
    m_num_bande = m_bande.quante();

    // What the log as a whole holds: the keys and the sets of fields some record uses.
    const auto conta = [n](const std::vector<std::int32_t>& slot, int quante) {
        std::vector<int> c(static_cast<std::size_t>(quante), 0);
        for (qsizetype i = 0; i < n; ++i)
            if (slot[i] >= 0)
                ++c[slot[i]];
        return c;
    };
    const std::vector<int> usati = conta(m_insieme, static_cast<int>(m_insiemi.size()));
    std::vector<bool> presente;
    for (std::size_t k = 0; k < m_insiemi.size(); ++k)
        if (usati[k])
            for (const FieldId id : m_insiemi[k]) {
                if (id >= presente.size())
                    presente.resize(std::size_t{id} + 1, false);
                presente[id] = true;
            }
    m_campi.clear();
    for (std::size_t id = 0; id < presente.size(); ++id)
        if (presente[id])
            m_campi.insert(field_name(static_cast<FieldId>(id)));
    // The sidebar lists as griglia::liste_sidebar makes them, "all" texts left empty.
    m_liste = {};
    m_liste.bande << QString();
    QStringList bande = m_bande.ordinate(conta(m_banda, m_bande.quante()));
    ordina_bande(bande);
    m_liste.bande << bande;
    m_liste.modi << QString() << m_modi.ordinate(conta(m_modo, m_modi.quante()));
    m_liste.satelliti << QString() << griglia::satelliti_fissi();
    for (const QString& s : m_satelliti.ordinate(conta(m_satellite, m_satelliti.quante())))
        if (!griglia::satelliti_fissi().contains(s))
            m_liste.satelliti << s;
}

bool IndiceLog::leggi_record(qsizetype i, const Qso& q, std::vector<char16_t>& testo, std::vector<FieldId>& pieni)
{
    const Ruoli& r = ruoli();
    m_versioni[i] = q.versione();
    bool lento = false;
    QStringView propagazione, sat;
    pieni.clear();
    for (int k = 0; k < q.size(); ++k) {
        const FieldId id = q.id_at(k);
        const QStringView v = q.value_at(k);
        switch (r.lista_di(id)) {
        case kModo: m_modo[i] = m_modi.slot(v); break;
        case kPropagazione: propagazione = v; break;
        case kSatellite: sat = v; break;
        case kNessuna: break;
        }
        if (!v.trimmed().isEmpty())
            pieni.push_back(id);
        const std::uint8_t ruolo = r.di(id);
        if (!ruolo)
            continue;
        if (ruolo & kRicerca) {
            for (QChar c : v) {
                lento = lento || surrogato(c.unicode());
                testo.push_back(piegato(c.unicode()));
            }
            testo.push_back(u'\0');
        }
        if (ruolo & kPaese)
            m_paese[i] = m_paesi.slot(v);
        if (ruolo & kBanda)
            m_banda[i] = m_bande.slot(v);
        if ((ruolo & kOpzionale) && !v.trimmed().isEmpty())
            m_opzionali[i] |= ruolo >> 4;
    }
    if (propagazione.compare(u"SAT", Qt::CaseInsensitive) == 0)
        m_satellite[i] = m_satelliti.slot(sat);
    m_insieme[i] = insieme(pieni);
    return lento;
}

namespace {

// Makes room in `v` for elements at the ascending places `nuovi` of the longer table, moving
// the runs between them from the back, in the table's own storage: a burst of new records
// costs one move of each table, and no fresh memory once the table has grown.
template <typename V, typename T>
void fai_posto(V& v, const std::vector<std::size_t>& nuovi, std::size_t spostamento, T vuoto)
{
    const std::size_t vecchi = v.size();
    v.resize(vecchi + nuovi.size(), vuoto);
    std::size_t fine_vecchi = vecchi, fine = v.size();
    for (auto it = nuovi.rbegin(); it != nuovi.rend(); ++it) {
        const std::size_t p = *it + spostamento;
        const std::size_t quanti = fine - p - 1;
        std::move_backward(v.begin() + std::ptrdiff_t(fine_vecchi - quanti), v.begin() + std::ptrdiff_t(fine_vecchi),
                           v.begin() + std::ptrdiff_t(fine));
        fine_vecchi -= quanti;
        v[p] = vuoto;
        fine = p;
    }
}

} // namespace

void IndiceLog::inserisci_nuovi(const QsoList& log, const std::vector<qsizetype>& da)
{
    const auto n = static_cast<std::size_t>(log.size());
    std::vector<std::size_t> nuovi;
    for (std::size_t i = 0; i < n; ++i)
        if (da[i] < 0)
            nuovi.push_back(i);
    fai_posto(m_record, nuovi, 0, static_cast<const Qso*>(nullptr));
    fai_posto(m_versioni, nuovi, 0, std::uint64_t{0});
    fai_posto(m_lento, nuovi, 0, std::uint8_t{0});
    fai_posto(m_paese, nuovi, 0, -1);
    fai_posto(m_banda, nuovi, 0, -1);
    fai_posto(m_modo, nuovi, 0, -1);
    fai_posto(m_satellite, nuovi, 0, -1);
    fai_posto(m_opzionali, nuovi, 0, std::uint8_t{0});
    fai_posto(m_insieme, nuovi, 0, -1);
    // m_inizio[i + 1] is where the text of record i ends.
    fai_posto(m_inizio, nuovi, 1, std::uint32_t{0});

    // The new records read, their texts side by side.
    std::vector<char16_t> testi;
    std::vector<std::size_t> inizio_testi{0};
    std::vector<FieldId> pieni;
    for (const std::size_t p : nuovi) {
        m_record[p] = log[qsizetype(p)].get();
        if (const Qso* q = m_record[p])
            m_lento[p] = leggi_record(qsizetype(p), *q, testi, pieni);
        inizio_testi.push_back(testi.size());
    }
    // The text offsets, moved on by the new texts in front of them.
    std::uint32_t aggiunto = 0;
    for (std::size_t i = 0, k = 0; i < n; ++i) {
        if (k < nuovi.size() && nuovi[k] == i) {
            aggiunto += static_cast<std::uint32_t>(inizio_testi[k + 1] - inizio_testi[k]);
            m_inizio[i + 1] = m_inizio[i] + static_cast<std::uint32_t>(inizio_testi[k + 1] - inizio_testi[k]);
            ++k;
        } else {
            m_inizio[i + 1] += aggiunto;
        }
    }
    // The texts themselves, from the back, each run of old ones moved once.
    std::size_t fine_vecchi = m_testo.size();
    m_testo.resize(m_testo.size() + testi.size());
    std::size_t fine = n;
    for (std::size_t k = nuovi.size(); k-- > 0;) {
        const std::size_t p = nuovi[k];
        const std::size_t lungo = m_inizio[fine] - m_inizio[p + 1];
        std::move_backward(m_testo.begin() + std::ptrdiff_t(fine_vecchi - lungo), m_testo.begin() + std::ptrdiff_t(fine_vecchi),
                           m_testo.begin() + std::ptrdiff_t(m_inizio[fine]));
        fine_vecchi -= lungo;
        std::copy(testi.begin() + std::ptrdiff_t(inizio_testi[k]), testi.begin() + std::ptrdiff_t(inizio_testi[k + 1]),
                  m_testo.begin() + std::ptrdiff_t(m_inizio[p]));
        fine = p;
    }
    m_lenti.clear();
    for (std::size_t k = 0; k < n; ++k)
        if (m_lento[k])
            m_lenti.push_back(static_cast<std::uint32_t>(k));
    riassumi();
}

QsoList IndiceLog::cerca(const QsoList& log, const QString& testo) const
{
    if (testo.isEmpty())
        return log;
    // Addresses only: the stamps were read by the aggiorna() that comes before.
    bool indicizzato = static_cast<std::size_t>(log.size()) == m_record.size();
    for (qsizetype i = 0; indicizzato && i < log.size(); ++i)
        indicizzato = log[i].get() == m_record[std::size_t(i)];
    if (!indicizzato)
        return cerca_qso(log, testo);
    std::u16string ago;
    for (QChar c : testo.toLower()) {
        // A NUL would match across two fields; a surrogate pair folds as a whole.
        if (c.unicode() == 0 || surrogato(c.unicode()))
            return cerca_qso(log, testo);
        ago.push_back(piegato(c.unicode()));
    }
    QsoList out;
    std::size_t prossimo_lento = 0;
    const qsizetype n = log.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (prossimo_lento < m_lenti.size() && m_lenti[prossimo_lento] == i) {
            ++prossimo_lento;
            if (!cerca_qso(QsoList{log[i]}, testo).isEmpty())
                out.append(log[i]);
            continue;
        }
        const std::u16string_view t(m_testo.data() + m_inizio[i], m_inizio[i + 1] - m_inizio[i]);
        if (t.find(ago) != std::u16string_view::npos)
            out.append(log[i]);
    }
    return out;
}

griglia::ListeSidebar IndiceLog::liste_sidebar(const QString& tutte, const QString& tutti) const
{
    griglia::ListeSidebar l = m_liste;
    if (l.bande.isEmpty()) // never built
        return griglia::liste_sidebar(QsoList{}, tutte, tutti);
    l.bande[0] = tutte;
    l.modi[0] = tutti;
    l.satelliti[0] = tutti;
    return l;
}

std::optional<IndiceLog::Conteggi> IndiceLog::conteggi(const QsoList& parte) const
{
    std::vector<bool> paesi(m_num_paesi), bande(m_num_bande);
    std::uint8_t opzionali = 0;
    Conteggi c;
    const auto n = static_cast<qsizetype>(m_record.size());
    qsizetype j = 0;
    for (const QsoPtr& q : parte) {
        while (j < n && m_record[std::size_t(j)] != q.get())
            ++j;
        if (j == n)
            return std::nullopt;
        if (const int s = m_paese[j]; s >= 0 && !paesi[s]) {
            paesi[s] = true;
            ++c.dxcc;
        }
        if (const int s = m_banda[j]; s >= 0 && !bande[s]) {
            bande[s] = true;
            ++c.bande;
        }
        opzionali |= m_opzionali[j];
        ++j;
    }
    for (int b = 0; b < 4; ++b)
        if (opzionali & (1 << b))
            c.opzionali.insert(QString::fromLatin1(kColonneOpzionali[b]));
    return c;
}

} // namespace ludrano
