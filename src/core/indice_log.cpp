#include "core/indice_log.h"

#include "core/ricerca.h"

#include <QHash>

#include <algorithm>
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

// Slots of the trimmed upper-case keys of one field. A log repeats few spellings, so the
// slot of each raw text is remembered and a record costs one lookup.
class Chiavi {
public:
    int slot(QStringView grezzo)
    {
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
        }
        m_grezzi.insert(grezzo, s);
        return s;
    }
    int quante() const { return static_cast<int>(m_chiavi.size()); }
    // The keys in text order.
    QStringList ordinate() const
    {
        QStringList l = m_chiavi.keys();
        std::sort(l.begin(), l.end());
        return l;
    }

private:
    QHash<QStringView, int> m_grezzi; // views into the records, valid while the index is built
    QHash<QString, int> m_chiavi;
};

} // namespace

bool IndiceLog::valido(const QsoList& log) const
{
    if (log.size() != m_log.size())
        return false;
    if (log.constData() == m_log.constData()) {
        // The same list data: only an edit of a record can have changed anything.
        for (qsizetype i = 0; i < log.size(); ++i)
            if ((log[i] ? log[i]->versione() : 0) != m_versioni[i])
                return false;
        return true;
    }
    for (qsizetype i = 0; i < log.size(); ++i)
        if (log[i] != m_log[i] || (log[i] ? log[i]->versione() : 0) != m_versioni[i])
            return false;
    return true;
}

void IndiceLog::aggiorna(const QsoList& log)
{
    if (m_inizio.empty() || !valido(log))
        ricostruisci(log);
}

void IndiceLog::ricostruisci(const QsoList& log)
{
    const Ruoli& r = ruoli();
    const qsizetype n = log.size();
    m_log = log;
    m_versioni.assign(n, 0);
    m_testo.clear();
    m_inizio.assign(1, 0);
    m_inizio.reserve(n + 1);
    m_lenti.clear();
    m_paese.assign(n, -1);
    m_banda.assign(n, -1);
    m_opzionali.assign(n, 0);
    m_campi.clear();

    Chiavi paesi, bande, modi, satelliti;
    std::vector<bool> presente;
    for (qsizetype i = 0; i < n; ++i) {
        // The records lie scattered in memory: ask for the next ones while this one is read.
        if (i + 8 < n)
            __builtin_prefetch(log[i + 8].get());
        if (const Qso* q = log[i].get()) {
            m_versioni[i] = q->versione();
            bool lento = false;
            QStringView propagazione, satellite;
            for (int k = 0; k < q->size(); ++k) {
                const FieldId id = q->id_at(k);
                const QStringView v = q->value_at(k);
                switch (r.lista_di(id)) {
                case kModo: modi.slot(v); break;
                case kPropagazione: propagazione = v; break;
                case kSatellite: satellite = v; break;
                case kNessuna: break;
                }
                if (id >= presente.size() || !presente[id]) {
                    if (!v.trimmed().isEmpty()) {
                        if (id >= presente.size())
                            presente.resize(std::size_t{id} + 1, false);
                        presente[id] = true;
                    }
                }
                const std::uint8_t ruolo = r.di(id);
                if (!ruolo)
                    continue;
                if (ruolo & kRicerca) {
                    for (QChar c : v) {
                        lento = lento || surrogato(c.unicode());
                        m_testo.push_back(piegato(c.unicode()));
                    }
                    m_testo.push_back(u'\0');
                }
                if (ruolo & kPaese)
                    m_paese[i] = paesi.slot(v);
                if (ruolo & kBanda)
                    m_banda[i] = bande.slot(v);
                if ((ruolo & kOpzionale) && !v.trimmed().isEmpty())
                    m_opzionali[i] |= ruolo >> 4;
            }
            if (lento)
                m_lenti.push_back(static_cast<std::uint32_t>(i));
            if (propagazione.compare(u"SAT", Qt::CaseInsensitive) == 0)
                satelliti.slot(satellite);
        }
        m_inizio.push_back(static_cast<std::uint32_t>(m_testo.size()));
    }
    m_num_paesi = paesi.quante();
    m_num_bande = bande.quante();
    for (std::size_t id = 0; id < presente.size(); ++id)
        if (presente[id])
            m_campi.insert(field_name(static_cast<FieldId>(id)));
    // The sidebar lists as griglia::liste_sidebar makes them, "all" texts left empty.
    m_liste = {};
    m_liste.bande << QString() << bande.ordinate();
    m_liste.modi << QString() << modi.ordinate();
    m_liste.satelliti << QString() << griglia::satelliti_fissi();
    for (const QString& s : satelliti.ordinate())
        if (!griglia::satelliti_fissi().contains(s))
            m_liste.satelliti << s;
}

QsoList IndiceLog::cerca(const QString& testo) const
{
    if (testo.isEmpty())
        return m_log;
    std::u16string ago;
    for (QChar c : testo.toLower()) {
        // A NUL would match across two fields; a surrogate pair folds as a whole.
        if (c.unicode() == 0 || surrogato(c.unicode()))
            return cerca_qso(m_log, testo);
        ago.push_back(piegato(c.unicode()));
    }
    QsoList out;
    std::size_t prossimo_lento = 0;
    const qsizetype n = m_log.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (prossimo_lento < m_lenti.size() && m_lenti[prossimo_lento] == i) {
            ++prossimo_lento;
            if (!cerca_qso(QsoList{m_log[i]}, testo).isEmpty())
                out.append(m_log[i]);
            continue;
        }
        const std::u16string_view t(m_testo.data() + m_inizio[i], m_inizio[i + 1] - m_inizio[i]);
        if (t.find(ago) != std::u16string_view::npos)
            out.append(m_log[i]);
    }
    return out;
}

griglia::ListeSidebar IndiceLog::liste_sidebar(const QString& tutte, const QString& tutti) const
{
    griglia::ListeSidebar l = m_liste;
    if (l.bande.isEmpty()) // never built
        return griglia::liste_sidebar(m_log, tutte, tutti);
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
    const qsizetype n = m_log.size();
    qsizetype j = 0;
    for (const QsoPtr& q : parte) {
        while (j < n && m_log[j] != q)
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
