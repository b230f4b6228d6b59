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
#include <limits>
#include <queue>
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

// What a pair of a confirmation and a contact costs, compared member by member: a record left out
// (so the most records are matched), a side without a time, then a contact without a time (a
// contact known by its date alone takes a record only when no timed contact does), then the
// seconds apart. Costs add up member by member.
struct Costo {
    qint64 fuori = 0, senza_ora = 0, contatto_senza_ora = 0, distanza = 0;
    friend Costo operator+(const Costo& a, const Costo& b)
    {
        return {a.fuori + b.fuori, a.senza_ora + b.senza_ora, a.contatto_senza_ora + b.contatto_senza_ora,
                a.distanza + b.distanza};
    }
    friend Costo operator-(const Costo& a, const Costo& b)
    {
        return {a.fuori - b.fuori, a.senza_ora - b.senza_ora, a.contatto_senza_ora - b.contatto_senza_ora,
                a.distanza - b.distanza};
    }
    friend auto operator<=>(const Costo&, const Costo&) = default;
};
constexpr Costo kLontano{std::numeric_limits<qint64>::max() / 4, 0, 0, 0};
constexpr Costo kFuori{1, 0, 0, 0};

struct Coppia {
    Costo costo;
    int voce, contatto;
};

// The records and contacts that pairs join, directly or through others: each such group is
// assigned on its own.
class Gruppi {
public:
    explicit Gruppi(std::size_t n) : m_padre(n)
    {
        for (std::size_t i = 0; i < n; ++i)
            m_padre[i] = static_cast<int>(i);
    }
    int radice(int x)
    {
        while (m_padre[static_cast<std::size_t>(x)] != x) {
            int& p = m_padre[static_cast<std::size_t>(x)];
            p = m_padre[static_cast<std::size_t>(p)];
            x = p;
        }
        return x;
    }
    void unisci(int a, int b) { m_padre[static_cast<std::size_t>(radice(a))] = radice(b); }

private:
    std::vector<int> m_padre;
};

// The assignment of one group: the most records matched and, of the assignments that match as
// many, the one of least cost in all. Each record has a place of its own for "left out", at a cost
// above any pair's; the records are then placed one after the other along the cheapest path of
// moves (Dijkstra over costs kept non-negative by potentials), so each placing keeps the records
// placed so far at their least cost in all. A search reaches only what is cheaper than the path it
// takes: a record whose nearest contact is free costs a look at its own pairs. Of equal paths the
// contact reached first is taken, the earlier contact of the log before the later. Records and
// contacts are numbered within the group; `archi` lists record r's pairs from `inizio[r]` to
// `inizio[r + 1]`.
class AssegnazioneGruppo {
public:
    // False when `fermato` asked to stop.
    template <class Fermato>
    bool risolvi(const std::vector<int>& inizio, const std::vector<std::pair<int, Costo>>& archi, int contatti,
                 Fermato&& fermato)
    {
        m_voci = static_cast<int>(inizio.size()) - 1;
        m_contatti = contatti;
        // Places: the contacts 0..contatti-1, then each record's "left out".
        const auto posti = static_cast<std::size_t>(contatti + m_voci), voci = static_cast<std::size_t>(m_voci);
        m_voce_al_posto.assign(posti, -1);
        m_posto_di.assign(voci, -1);
        m_pot_posto.assign(posti, Costo{});
        m_pot_voce.assign(voci, Costo{});
        m_dist_posto.assign(posti, kLontano);
        m_dist_voce.assign(voci, kLontano);
        m_da.assign(posti, -1);
        for (int v = 0; v < m_voci; ++v) {
            m_toccati.clear();
            m_fissati.clear();
            m_coda = {};
            raggiungi_voce(v, Costo{});
            int arrivo = -1;
            while (arrivo < 0) {
                const auto [d, nodo] = m_coda.top();
                m_coda.pop();
                if (nodo >= static_cast<int>(posti)) {
                    const int r = nodo - static_cast<int>(posti);
                    const auto ru = static_cast<std::size_t>(r);
                    if (d != m_dist_voce[ru])
                        continue;
                    m_fissati.push_back(nodo);
                    if (fermato(inizio[ru + 1] - inizio[ru] + 1))
                        return false;
                    for (int k = inizio[ru]; k < inizio[ru + 1]; ++k)
                        raggiungi_posto(r, archi[static_cast<std::size_t>(k)].first, archi[static_cast<std::size_t>(k)].second, d);
                    raggiungi_posto(r, contatti + r, kFuori, d);
                    continue;
                }
                const auto p = static_cast<std::size_t>(nodo);
                if (d != m_dist_posto[p])
                    continue;
                const int occupante = m_voce_al_posto[p];
                if (occupante < 0) {
                    arrivo = nodo;
                    break;
                }
                m_fissati.push_back(nodo);
                // The occupant's pair is tight (no cost on the potentials): reached at the same cost.
                raggiungi_voce(occupante, d);
            }
            const Costo fine = m_dist_posto[static_cast<std::size_t>(arrivo)];
            // Moved by what each node fixed on the way cost less than the path: every pair stays
            // non-negative and the pairs of the path become tight.
            for (const int nodo : m_fissati) {
                if (nodo >= static_cast<int>(posti)) {
                    const auto r = static_cast<std::size_t>(nodo) - posti;
                    m_pot_voce[r] = m_pot_voce[r] + m_dist_voce[r] - fine;
                } else {
                    const auto p = static_cast<std::size_t>(nodo);
                    m_pot_posto[p] = m_pot_posto[p] + m_dist_posto[p] - fine;
                }
            }
            for (int p = arrivo; p >= 0;) {
                const int r = m_da[static_cast<std::size_t>(p)];
                const int prima = m_posto_di[static_cast<std::size_t>(r)];
                m_posto_di[static_cast<std::size_t>(r)] = p;
                m_voce_al_posto[static_cast<std::size_t>(p)] = r;
                p = prima;
            }
            for (const int nodo : m_toccati) {
                if (nodo >= static_cast<int>(posti))
                    m_dist_voce[static_cast<std::size_t>(nodo) - posti] = kLontano;
                else
                    m_dist_posto[static_cast<std::size_t>(nodo)] = kLontano;
            }
        }
        return true;
    }
    // The contact of record r, -1 when it is left out.
    int contatto_di(int r) const
    {
        const int p = m_posto_di[static_cast<std::size_t>(r)];
        return p < m_contatti ? p : -1;
    }

private:
    void raggiungi_voce(int r, const Costo& d)
    {
        const auto ru = static_cast<std::size_t>(r);
        if (d < m_dist_voce[ru]) {
            if (m_dist_voce[ru] == kLontano)
                m_toccati.push_back(m_contatti + m_voci + r);
            m_dist_voce[ru] = d;
            m_coda.push({d, m_contatti + m_voci + r});
        }
    }
    void raggiungi_posto(int r, int p, const Costo& costo, const Costo& d)
    {
        const auto pu = static_cast<std::size_t>(p);
        if (m_posto_di[static_cast<std::size_t>(r)] == p)
            return;
        const Costo nd = d + costo + m_pot_voce[static_cast<std::size_t>(r)] - m_pot_posto[pu];
        if (nd < m_dist_posto[pu]) {
            if (m_dist_posto[pu] == kLontano)
                m_toccati.push_back(p);
            m_dist_posto[pu] = nd;
            m_da[pu] = r;
            m_coda.push({nd, p});
        }
    }

    struct InCoda {
        Costo costo;
        int nodo; // places before records, each in its order
        bool operator<(const InCoda& o) const { return std::tie(costo, nodo) > std::tie(o.costo, o.nodo); }
    };
    int m_voci = 0, m_contatti = 0;
    std::vector<int> m_voce_al_posto, m_posto_di, m_da, m_toccati, m_fissati;
    std::vector<Costo> m_pot_posto, m_pot_voce, m_dist_posto, m_dist_voce;
    std::priority_queue<InCoda> m_coda;
};

// The contact of each downloaded record (-1: none), group by group; nothing when `fermato` asked
// to stop.
template <class Fermato>
std::optional<std::vector<int>> assegna(std::vector<Coppia>& coppie, qsizetype voci, qsizetype contatti,
                                        Fermato&& fermato)
{
    Gruppi gruppi(static_cast<std::size_t>(voci + contatti));
    for (const Coppia& c : coppie)
        gruppi.unisci(c.voce, static_cast<int>(voci) + c.contatto);
    std::vector<int> radice(static_cast<std::size_t>(voci));
    for (qsizetype v = 0; v < voci; ++v)
        radice[static_cast<std::size_t>(v)] = gruppi.radice(static_cast<int>(v));
    std::sort(coppie.begin(), coppie.end(), [&radice](const Coppia& a, const Coppia& b) {
        return std::tuple(radice[static_cast<std::size_t>(a.voce)], a.voce, a.contatto)
               < std::tuple(radice[static_cast<std::size_t>(b.voce)], b.voce, b.contatto);
    });
    if (fermato(static_cast<qsizetype>(coppie.size())))
        return std::nullopt;
    std::vector<int> contatto_di(static_cast<std::size_t>(voci), -1);
    // Within a group records and contacts are numbered in the report's and the log's order.
    std::vector<int> locale(static_cast<std::size_t>(contatti), -1);
    std::vector<int> voci_gruppo, contatti_gruppo, inizio;
    std::vector<std::pair<int, Costo>> archi;
    AssegnazioneGruppo assegnazione;
    for (std::size_t da = 0; da < coppie.size();) {
        const int g = radice[static_cast<std::size_t>(coppie[da].voce)];
        std::size_t a = da;
        while (a < coppie.size() && radice[static_cast<std::size_t>(coppie[a].voce)] == g)
            ++a;
        contatti_gruppo.clear();
        for (std::size_t k = da; k < a; ++k)
            contatti_gruppo.push_back(coppie[k].contatto);
        std::sort(contatti_gruppo.begin(), contatti_gruppo.end());
        contatti_gruppo.erase(std::unique(contatti_gruppo.begin(), contatti_gruppo.end()), contatti_gruppo.end());
        for (std::size_t k = 0; k < contatti_gruppo.size(); ++k)
            locale[static_cast<std::size_t>(contatti_gruppo[k])] = static_cast<int>(k);
        voci_gruppo.clear();
        inizio.assign(1, 0);
        archi.clear();
        for (std::size_t k = da; k < a; ++k) {
            if (voci_gruppo.empty() || voci_gruppo.back() != coppie[k].voce) {
                if (!voci_gruppo.empty())
                    inizio.push_back(static_cast<int>(archi.size()));
                voci_gruppo.push_back(coppie[k].voce);
            }
            archi.emplace_back(locale[static_cast<std::size_t>(coppie[k].contatto)], coppie[k].costo);
        }
        inizio.push_back(static_cast<int>(archi.size()));
        if (!assegnazione.risolvi(inizio, archi, static_cast<int>(contatti_gruppo.size()), fermato))
            return std::nullopt;
        for (std::size_t r = 0; r < voci_gruppo.size(); ++r)
            if (const int c = assegnazione.contatto_di(static_cast<int>(r)); c >= 0)
                contatto_di[static_cast<std::size_t>(voci_gruppo[r])] = contatti_gruppo[static_cast<std::size_t>(c)];
        da = a;
    }
    return contatto_di;
}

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
                if (v.istante && tl) {
                    if (const qint64 d = std::abs(*v.istante - *tl); d <= 30 * 60)
                        coppie.push_back({{0, 0, 0, d}, k, i});
                } else if (data == v.data) {
                    coppie.push_back({{0, 1, tl ? 0 : 1, 0}, k, i});
                }
            }
        }
    }
    const auto assegnati = assegna(coppie, conferme.size(), log.size(), fermato);
    if (!assegnati) {
        out.fermato = true;
        return out;
    }
    const std::vector<int>& contatto_di = *assegnati;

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
