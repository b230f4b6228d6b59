#include "core/statistiche.h"

#include "config_dxcc.h"
#include "utils/dxcc.h"

#include <array>

namespace ludrano {

namespace {

// The fields the statistics read.
enum Campo { kCountry, kBand, kMode, kCont, kLotwStato, kLotwData, kEqslStato, kEqslData, kCampi };

// Field id to the Campo it stands for, so that one walk over a record finds every value.
class LettoreCampi {
public:
    LettoreCampi()
    {
        const char16_t* nomi[kCampi] = {u"country",       u"band",          u"mode",          u"cont",
                                        u"lotw_qsl_rcvd", u"lotw_qslrdate", u"eqsl_qsl_rcvd", u"eqsl_qslrdate"};
        for (int c = 0; c < kCampi; ++c) {
            const FieldId id = field_id(nomi[c]);
            if (id >= m_campo.size())
                m_campo.resize(id + 1, -1);
            m_campo[id] = static_cast<signed char>(c);
        }
    }
    // The trimmed values of the fields read; absent ones are empty.
    void leggi(const Qso& q, std::array<QStringView, kCampi>& valori) const
    {
        valori.fill(QStringView());
        for (int i = 0; i < q.size(); ++i) {
            const FieldId id = q.id_at(i);
            if (id < m_campo.size() && m_campo[id] >= 0)
                valori[m_campo[id]] = q.value_at(i).trimmed();
        }
    }

private:
    std::vector<signed char> m_campo;
};

const LettoreCampi& lettore()
{
    static const LettoreCampi l;
    return l;
}

// Positions in CONTINENTS_ORDER: the six a record may claim for itself come first.
constexpr int kContinentiPropri = 6;
constexpr int kAltri = 7;
static_assert(CONTINENTS_ORDER.size() == kAltri + 1);

int indice_continente(QStringView codice)
{
    for (int i = 0; i < kAltri; ++i)
        if (CONTINENTS_ORDER[i] == codice)
            return i;
    return kAltri;
}

// A log holds few distinct spellings of each field, so the slot given to each trimmed raw
// text is remembered: a record then costs a hash lookup, not an upper-cased copy.
template <class Nuovo>
int slot(MappaOrdinata<int>& memo, QStringView grezzo, Nuovo&& nuovo)
{
    if (const int* s = memo.find(grezzo))
        return *s;
    const int s = nuovo(grezzo.toString().toUpper());
    memo[grezzo.toString()] = s;
    return s;
}

} // namespace

// A trimmed status of Y (or V, for LoTW) confirms; so does no status with a date other
// than the empty one, 00000000.
bool conferma_qsl(QStringView stato, QStringView data, bool anche_v)
{
    if (stato.size() == 1) {
        const char16_t c = stato.front().unicode();
        return c == u'Y' || c == u'y' || (anche_v && (c == u'V' || c == u'v'));
    }
    return stato.isEmpty() && !data.isEmpty() && data != u"00000000";
}

StatisticheLog calcola_statistiche(const QsoList& qsos)
{
    // Per country slot, while the pass runs: the band and mode slots seen (turned into the
    // detail's sets at the end, as a set insert per record costs more than the rest).
    struct Raccolta {
        int continente_tabella = kAltri;
        int ultimo_continente = kAltri;
        std::vector<bool> bande, modi;
    };
    const auto segna = [](std::vector<bool>& visti, int slot) {
        if (slot >= static_cast<int>(visti.size()))
            visti.resize(slot + 1);
        visti[slot] = true;
    };

    StatisticheLog s;
    MappaOrdinata<int> memo_paesi, memo_bande, memo_modi, memo_cont;
    std::vector<Raccolta> raccolte;
    std::array<int, CONTINENTS_ORDER.size()> slot_continente;
    slot_continente.fill(-1);
    const LettoreCampi& campi = lettore();
    std::array<QStringView, kCampi> v;

    const Qso vuoto;
    for (const QsoPtr& p : qsos) {
        campi.leggi(p ? *p : vuoto, v);

        const int ip = v[kCountry].isEmpty() ? -1 : slot(memo_paesi, v[kCountry], [&](const QString& chiave) {
            const int pos = s.dxcc_dettaglio.posizione(chiave);
            if (pos == static_cast<int>(raccolte.size())) {
                const auto c = continente_del_paese(chiave);
                raccolte.push_back({c ? indice_continente(*c) : kAltri, kAltri, {}, {}});
            }
            return pos;
        });
        const int ib = v[kBand].isEmpty() ? -1 : slot(memo_bande, v[kBand], [&](const QString& chiave) {
            return s.ripartizione_bande.posizione(chiave);
        });
        const int im = v[kMode].isEmpty() ? -1 : slot(memo_modi, v[kMode], [&](const QString& chiave) {
            return s.ripartizione_modi.posizione(chiave);
        });
        const int proprio = v[kCont].isEmpty() ? kAltri : slot(memo_cont, v[kCont], [](const QString& chiave) {
            return indice_continente(chiave);
        });

        if (ib >= 0)
            ++s.ripartizione_bande.valore_at(ib);
        if (im >= 0)
            ++s.ripartizione_modi.valore_at(im);

        // A record's own code counts only when it is one of the six; AN comes only from the table.
        int continente = proprio < kContinentiPropri ? proprio : kAltri;
        if (continente == kAltri && ip >= 0)
            continente = raccolte[ip].continente_tabella;
        int& sc = slot_continente[continente];
        if (sc < 0)
            sc = s.ripartizione_continenti.posizione(CONTINENTS_ORDER[continente].toString());
        ++s.ripartizione_continenti.valore_at(sc);

        const bool lotw = conferma_qsl(v[kLotwStato], v[kLotwData], true);
        const bool eqsl = conferma_qsl(v[kEqslStato], v[kEqslData], false);
        s.lotw_confermati += lotw;
        s.eqsl_confermati += eqsl;

        if (ip >= 0) {
            DettaglioPaese& d = s.dxcc_dettaglio.valore_at(ip);
            Raccolta& r = raccolte[ip];
            ++d.qso;
            d.lotw += lotw;
            d.eqsl += eqsl;
            if (ib >= 0)
                segna(r.bande, ib);
            if (im >= 0)
                segna(r.modi, im);
            r.ultimo_continente = continente;
        }
    }

    const auto insieme = [](const std::vector<bool>& visti, const ConteggiOrdinati& chiavi) {
        QSet<QString> out;
        for (std::size_t i = 0; i < visti.size(); ++i)
            if (visti[i])
                out.insert(chiavi.voci()[i].first);
        return out;
    };
    for (int i = 0; i < s.dxcc_dettaglio.size(); ++i) {
        DettaglioPaese& d = s.dxcc_dettaglio.valore_at(i);
        d.bande = insieme(raccolte[i].bande, s.ripartizione_bande);
        d.modi = insieme(raccolte[i].modi, s.ripartizione_modi);
        d.continente = CONTINENTS_ORDER[raccolte[i].ultimo_continente].toString();
    }
    s.totale = static_cast<int>(qsos.size());
    s.dxcc = s.dxcc_dettaglio.size();
    s.bande = s.ripartizione_bande.size();
    s.modi_distinti = s.ripartizione_modi.size();
    return s;
}

} // namespace ludrano
