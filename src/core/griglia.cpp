/*
 * Turns log records into what a table of contacts shows: cell texts, row colours, sort order,
 * column layout, status texts and sidebar lists. A column is known by its index in COLONNE_DEF
 * when cells are made and by its text id in layouts. For sorting, testo_ordinamento supplies the
 * key texts and ordina_righe returns the row ids rearranged by them; for colour, tag_riga picks a
 * tag that colori_tag turns into colours. Apart from constant tables, nothing is kept between
 * calls.
 */
#include "core/griglia.h"

#include "core/statistiche.h"
#include "utils/bandplan.h"

#include <algorithm>
#include <set>

namespace ludrano::griglia {

// The position of an entry is the column number testo_cella switches on, so this table and the Col
// enum must keep the same order. It is also the default column order. The ids are matched against
// saved profiles: after a rename, layout_colonne would drop the old id and put the new one at the
// end.
const std::array<Colonna, kNumColonne> COLONNE_DEF = {{
    {"n", "#", 38, Allinea::Centro},
    {"data", "Data", 75, Allinea::Centro},
    {"utc", "UTC", 52, Allinea::Centro},
    {"call", "Callsign", 90, Allinea::Sinistra},
    {"nome", "Nome Op.", 100, Allinea::Sinistra},
    {"banda", "Banda", 55, Allinea::Centro},
    {"sat", "Satellite", 80, Allinea::Sinistra},
    {"prop", "Prop.", 55, Allinea::Centro},
    {"modo", "Mode", 55, Allinea::Centro},
    {"contest", "Contest", 80, Allinea::Sinistra},
    {"freq", "Freq.", 65, Allinea::Centro},
    {"rst_s", "RST TX", 52, Allinea::Centro},
    {"rst_r", "RST RX", 52, Allinea::Centro},
    {"country", "Country", 150, Allinea::Sinistra},
    {"state", "Stato", 55, Allinea::Centro},
    {"locator", "Locator", 65, Allinea::Centro},
    {"lotw", "LoTW", 42, Allinea::Centro},
    {"eqsl", "eQSL", 42, Allinea::Centro},
}};

namespace {

// Indices into COLONNE_DEF, from N = 0 to EQSL = 17; a column added or moved there must be added
// or moved here too.
enum Col { N, DATA, UTC, CALL, NOME, BANDA, SAT, PROP, MODO, CONTEST, FREQ, RST_S, RST_R, COUNTRY, STATE, LOCATOR, LOTW, EQSL };

struct CampiGriglia {
    FieldId qso_date = field_id(u"qso_date"), time_on = field_id(u"time_on"), call = field_id(u"call"),
            name = field_id(u"name"), band = field_id(u"band"), sat_name = field_id(u"sat_name"),
            prop_mode = field_id(u"prop_mode"), mode = field_id(u"mode"), submode = field_id(u"submode"),
            contest_id = field_id(u"contest_id"), freq = field_id(u"freq"), rst_sent = field_id(u"rst_sent"),
            rst_rcvd = field_id(u"rst_rcvd"), country = field_id(u"country"), state = field_id(u"state"),
            gridsquare = field_id(u"gridsquare"), lotw_rcvd = field_id(u"lotw_qsl_rcvd"),
            lotw_date = field_id(u"lotw_qslrdate"), eqsl_rcvd = field_id(u"eqsl_qsl_rcvd"),
            eqsl_date = field_id(u"eqsl_qslrdate");
};

// The ids are looked up on the first call and shared from then on, since these functions run for
// each cell or record.
const CampiGriglia& campi_griglia()
{
    static const CampiGriglia c;
    return c;
}

QString su(QStringView v)
{
    return v.trimmed().toString().toUpper();
}

// Whether a text is digits with at most one point: "14.200", ".5" and "5." are numbers; an empty
// text, "-3" and "1e5" are not. ordina_righe relies on this to decide whether a column sorts by
// value.
bool numerico(const QString& t)
{
    bool punto = false;
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        if (c == u'.' && !punto)
            punto = true;
        else if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    // With a point there must be at least one more character, which refuses a lone ".".
    return t.size() > (punto ? 1 : 0);
}

// The distinct values of a field, trimmed and upper-cased, in text order. A log repeats a
// few spellings, so the ones already seen are kept in a short list until it grows long.
class Distinti {
public:
    void aggiungi(QStringView grezzo)
    {
        // Raw spellings are compared first, so a repeated one costs no trimming or upper-casing.
        // Up to 64 are searched in the vector; the 65th copies them into the set, and from then on
        // a non-empty m_molti marks that the set is in use.
        if (m_molti.isEmpty()) {
            if (std::find(m_pochi.begin(), m_pochi.end(), grezzo) != m_pochi.end())
                return;
            m_pochi.push_back(grezzo);
            if (m_pochi.size() > 64)
                m_molti = QSet<QStringView>(m_pochi.begin(), m_pochi.end());
        } else {
            if (m_molti.contains(grezzo))
                return;
            m_molti.insert(grezzo);
        }
        // Spellings that differ when raw can still meet here: "20m" and " 20M" both get this far
        // and leave the single value "20M".
        const QString v = su(grezzo);
        if (!v.isEmpty())
            m_valori.insert(v);
    }
    const std::set<QString>& valori() const { return m_valori; }

private:
    // Views, not copies: the text they point to must stay alive and unchanged for as long as
    // values are being added.
    std::vector<QStringView> m_pochi;
    QSet<QStringView> m_molti;
    // A std::set, so that valori() comes out already sorted.
    std::set<QString> m_valori;
};


} // namespace

QSet<QString> colonne_nascoste_default()
{
    return {QStringLiteral("sat"), QStringLiteral("prop"), QStringLiteral("state"), QStringLiteral("contest")};
}

int indice_colonna(QStringView id)
{
    for (int i = 0; i < kNumColonne; ++i)
        if (id == QLatin1String(COLONNE_DEF[i].id))
            return i;
    return -1;
}

bool is_opzionale(QStringView id)
{
    return id == u"sat" || id == u"prop" || id == u"contest" || id == u"state";
}

// Contest is wider here, 90 against the 80 of COLONNE_DEF. The id must be one of that table's,
// because the -1 that indice_colonna gives for an unknown id is no valid index.
int larghezza_opzionale(QStringView id)
{
    return id == u"contest" ? 90 : COLONNE_DEF[indice_colonna(id)].larghezza;
}

// This and eqsl_confermato pass the received flag and its date to the same conferma_qsl; the last
// argument tells the two services apart.
bool lotw_confermato(const Qso& q)
{
    return conferma_qsl(q.view(campi_griglia().lotw_rcvd).trimmed(), q.view(campi_griglia().lotw_date).trimmed(), true);
}

bool eqsl_confermato(const Qso& q)
{
    return conferma_qsl(q.view(campi_griglia().eqsl_rcvd).trimmed(), q.view(campi_griglia().eqsl_date).trimmed(), false);
}

QString modo_visualizzato(const Qso& q)
{
    const QString m = su(q.view(campi_griglia().mode)), sm = su(q.view(campi_griglia().submode));
    // The submode is added only when it says something new: MFSK with FT4 reads "MFSK (FT4)", SSB
    // with SSB reads "SSB".
    return !sm.isEmpty() && sm != m ? m + QStringLiteral(" (") + sm + u')' : m;
}

QString modo_colore(const Qso& q)
{
    const QString m = su(q.view(campi_griglia().mode)), sm = su(q.view(campi_griglia().submode));
    // Only MFSK gives way to its submode, so that a contact logged as MFSK with FT4 is coloured
    // like one logged as FT4. SSB with USB stays SSB.
    return m == u"MFSK" && !sm.isEmpty() ? sm : m;
}

QString testo_cella(const Qso& q, int col, int pos, bool in_coda)
{
    const CampiGriglia& c = campi_griglia();
    switch (col) {
    case N:
        // pos counts from zero, the number shown from one.
        return in_coda ? QStringLiteral("✓") : QString::number(pos + 1);
    case DATA: {
        const QStringView d = q.view(c.qso_date);
        // A date that isn't eight characters long is shown as stored instead of being cut in the
        // wrong places; 20240315 becomes 15/03/2024.
        if (d.size() != 8)
            return d.toString();
        QString r = d.mid(6, 2).toString();
        r += u'/';
        r += d.mid(4, 2);
        r += u'/';
        r += d.mid(0, 4);
        return r;
    }
    case UTC: {
        const QStringView t = q.view(c.time_on);
        // Four characters are enough for hours and minutes; seconds are left out, so 143055 shows
        // as 14:30.
        if (t.size() < 4)
            return t.toString();
        QString r = t.mid(0, 2).toString();
        r += u':';
        r += t.mid(2, 2);
        return r;
    }
    case CALL: return q.view(c.call).toString().toUpper();
    case NOME: return q.get(c.name);
    case BANDA: return q.view(c.band).toString().toUpper();
    case SAT: return q.view(c.sat_name).trimmed().toString();
    case PROP: return su(q.view(c.prop_mode));
    case MODO: return modo_visualizzato(q);
    case CONTEST: return q.view(c.contest_id).trimmed().toString();
    case FREQ: return q.get(c.freq);
    case RST_S: return q.get(c.rst_sent);
    case RST_R: return q.get(c.rst_rcvd);
    case COUNTRY: return q.get(c.country);
    case STATE: return q.view(c.state).toString().toUpper();
    case LOCATOR: return q.view(c.gridsquare).toString().toUpper();
    case LOTW: return lotw_confermato(q) ? QStringLiteral("Y") : QStringLiteral("—");
    case EQSL: return eqsl_confermato(q) ? QStringLiteral("Y") : QStringLiteral("—");
    default: return {};
    }
}

// The key a row sorts by. Date and time use the stored text, because the date as shown would sort
// by day first: 02/01/2024 before 03/05/1999. The other columns sort by what the cell shows.
QString testo_ordinamento(const Qso& q, int col, int pos, bool in_coda)
{
    if (col == DATA)
        return q.get(campi_griglia().qso_date);
    if (col == UTC)
        return q.get(campi_griglia().time_on);
    return testo_cella(q, col, pos, in_coda);
}

// The first match wins: satellite, then propagation, then mode, then the plain tag for the
// position. An FT8 contact through a satellite therefore gets SatRow, not Ft8.
Tag tag_riga(const Qso& q, int pos, bool colora_righe)
{
    if (!colora_righe)
        return tag_posizione(pos);
    if (!q.view(campi_griglia().sat_name).trimmed().isEmpty())
        return Tag::SatRow;
    static const QSet<QString> propagazioni = {QStringLiteral("EME"),    QStringLiteral("MS"),
                                               QStringLiteral("METEOR"), QStringLiteral("AURORA"),
                                               QStringLiteral("FAI"),    QStringLiteral("SPORADIC-E"),
                                               QStringLiteral("ES")};
    if (propagazioni.contains(su(q.view(campi_griglia().prop_mode))))
        return Tag::Eme;
    const QString m = modo_colore(q);
    if (m == u"FT8")
        return Tag::Ft8;
    // FT2 has no tag of its own and shares that of FT4.
    if (m == u"FT4" || m == u"FT2")
        return Tag::Ft4;
    if (m == u"CW")
        return Tag::Cw;
    return tag_posizione(pos);
}

ColoriTag colori_tag(Tag t, bool scuro)
{
    auto c = [scuro](const char* chiaro, const char* buio) { return QColor(QLatin1String(scuro ? buio : chiaro)); };
    switch (t) {
    // The plain rows give no second colour; the highlighted ones set both.
    case Tag::Odd: return {c("#FFFFFF", "#12181F"), {}};
    case Tag::Even: return {c("#F1F5FA", "#1A222B"), {}};
    case Tag::Ft8:
    case Tag::Ft4: return {c("#E6F4EA", "#12261A"), c("#166534", "#4ADE80")};
    case Tag::Cw: return {c("#EBF4FF", "#12202E"), c("#1A4480", "#90CDF4")};
    case Tag::SatRow: return {c("#FAF0FF", "#1E122E"), c("#6B21A8", "#D8B4FE")};
    case Tag::Eme: return {c("#FFF0F0", "#2A1212"), c("#991B1B", "#FCA5A5")};
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // can warn when a new Tag has no colours.
    return {};
}

Palette palette_griglia(bool scuro)
{
    auto c = [scuro](const char* chiaro, const char* buio) { return QColor(QLatin1String(scuro ? buio : chiaro)); };
    // The colours are matched by position, so their order must follow that of the Palette fields.
    return {c("#FFFFFF", "#12181F"), c("#1F2A37", "#DCE3EC"), c("#EDF2F7", "#1E2A38"), c("#3A4A61", "#9FB3C8"),
            c("#DCE6F0", "#2B3B4E")};
}

// ids and testi run in parallel: testi[i] is the key of ids[i], so both need the same length.
// Indices are sorted rather than ids, which keeps each id tied to its key, and the ids are read
// out in the new order at the end.
QList<int> ordina_righe(const QList<int>& ids, const QStringList& testi, bool discendente, bool per_testo)
{
    const qsizetype n = ids.size();
    QList<int> idx(n);
    for (qsizetype i = 0; i < n; ++i)
        idx[i] = static_cast<int>(i);

    qsizetype numerici = 0;
    if (!per_testo)
        for (const QString& t : testi)
            numerici += numerico(t) ? 1 : 0;

    // A descending sort is the ascending one with the comparison turned round, so equal
    // keys keep their screen order either way.
    auto stabile = [&](auto&& minore) {
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return discendente ? minore(b, a) : minore(a, b); });
    };
    // Values are compared as numbers only when each key is one: "9" then comes before "10", which
    // text order would reverse. An empty list also takes this path and comes back empty.
    if (!per_testo && numerici == n) {
        QList<double> v(n);
        for (qsizetype i = 0; i < n; ++i)
            v[i] = testi[i].toDouble();
        stabile([&](int a, int b) { return v[a] < v[b]; });
    } else if (!per_testo && numerici == 0) {
        // Lower-cased copies are made once per row, not in each comparison.
        QStringList low(n);
        for (qsizetype i = 0; i < n; ++i)
            low[i] = testi[i].toLower();
        stabile([&](int a, int b) { return low[a] < low[b]; });
    } else {
        // Mixed keys, or per_testo, compare as plain text with case counting. Equal texts are
        // settled by id, also as text, so id 10 comes before id 9. Distinct ids never tie here, so
        // a descending sort reverses these pairs too.
        QStringList id_testo(n);
        for (qsizetype i = 0; i < n; ++i)
            id_testo[i] = QString::number(ids[i]);
        stabile([&](int a, int b) {
            const int c = testi[a].compare(testi[b]);
            return c != 0 ? c < 0 : id_testo[a] < id_testo[b];
        });
    }
    QList<int> out(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = ids[idx[i]];
    return out;
}

// Starts from the default layout and returns it unless the profile holds a non-empty array of
// column ids. The saved order is then mended, so that each known column appears exactly once
// whatever the profile contains.
Layout layout_colonne(const nlohmann::ordered_json* profilo)
{
    Layout l;
    for (const Colonna& c : COLONNE_DEF)
        l.ordine << QString::fromLatin1(c.id);
    l.nascoste = colonne_nascoste_default();
    try {
        // The profile is const, and operator[] on a const JSON object requires the key to exist,
        // so contains must come first.
        if (!profilo || !profilo->is_object() || !profilo->contains("colonne_ordine"))
            return l;
        const auto& ordine = (*profilo)["colonne_ordine"];
        if (!ordine.is_array() || ordine.empty())
            return l;
        QStringList scelto;
        for (const auto& v : ordine)
            if (v.is_string()) {
                const QString id = QString::fromStdString(v.get<std::string>());
                // Unknown and repeated ids are dropped, and the loop below appends the missing
                // ones in default order: call, xyz, call, data becomes call, data, n, utc and so
                // on.
                if (indice_colonna(id) >= 0 && !scelto.contains(id))
                    scelto << id;
            }
        for (const QString& id : l.ordine)
            if (!scelto.contains(id))
                scelto << id;
        // Starts empty, not from the defaults: a profile with an order but no hidden list hides
        // nothing.
        QSet<QString> nascoste;
        if (profilo->contains("colonne_nascoste") && (*profilo)["colonne_nascoste"].is_array())
            for (const auto& v : (*profilo)["colonne_nascoste"])
                if (v.is_string())
                    nascoste.insert(QString::fromStdString(v.get<std::string>()));
        return {scelto, nascoste};
    } catch (...) {
        // l hasn't been touched since the defaults were set, so a failure halfway through reading
        // leaves no half-built layout.
        return l;
    }
}

QStringList colonne_mostrate(const Layout& l, const QSet<QString>& presenti)
{
    QStringList out;
    for (const QString& id : l.ordine)
        if (is_opzionale(id) ? presenti.contains(id) : !l.nascoste.contains(id))
            out << id;
    return out;
}

TestiStato testi_stato(qsizetype visibili, qsizetype totali, int dxcc, int bande)
{
    TestiStato t;
    t.qso = QStringLiteral("QSO: %1").arg(visibili);
    // With 12 of 340 visible this gives "QSO: 12/340" and the filter text below; with all 340
    // visible it gives "QSO: 340" and the filter text stays empty.
    if (visibili != totali)
        t.qso += QStringLiteral("/%1").arg(totali);
    t.dxcc = QStringLiteral("DXCC: %1").arg(dxcc);
    t.bande = QStringLiteral("Bande: %1").arg(bande);
    if (visibili != totali)
        t.filtro = QStringLiteral("[Filtro attivo: %1/%2]").arg(visibili).arg(totali);
    return t;
}

QString etichetta_visibili(qsizetype visibili, qsizetype totali)
{
    if (totali == 0 || visibili == totali)
        return {};
    return QStringLiteral("▶ %1 / %2 QSO visibili").arg(visibili).arg(totali);
}

const QStringList& satelliti_fissi()
{
    static const QStringList s = {"QO-100", "RS-44", "AO-91", "AO-92", "AO-7", "FO-29",
                                  "SO-50",  "IO-117", "CAS-4A", "XW-2C", "ISS"};
    return s;
}

// Each list opens with the "all" entry passed in. The fixed satellites follow in their own order,
// then the log's other ones in text order.
ListeSidebar liste_sidebar(const QsoList& log, const QString& tutte, const QString& tutti)
{
    Distinti bande, modi, satelliti;
    for (const QsoPtr& q : log) {
        bande.aggiungi(q->view(campi_griglia().band));
        modi.aggiungi(q->view(campi_griglia().mode));
        if (q->view(campi_griglia().prop_mode).compare(u"SAT", Qt::CaseInsensitive) == 0)
            satelliti.aggiungi(q->view(campi_griglia().sat_name));
    }
    ListeSidebar l;
    l.bande << tutte;
    l.modi << tutti;
    l.satelliti << tutti << satelliti_fissi();
    QStringList in_ordine(bande.valori().begin(), bande.valori().end());
    // Only the bands are sorted here; `tutte` is already in l.bande and so stays first.
    ordina_bande(in_ordine);
    l.bande << in_ordine;
    for (const QString& v : modi.valori())
        l.modi << v;
    for (const QString& v : satelliti.valori())
        if (!satelliti_fissi().contains(v))
            l.satelliti << v;
    return l;
}

} // namespace ludrano::griglia
