/*
 * Turns a logbook's contacts and statistics into the element list that impagina() later breaks
 * into pages. componi_registro() sets the page and appends the cover, the optional DXCC page and
 * the QSO table in print order. Paragraphs and table cells hold markup, so plain text goes through
 * escapa_markup() on its way in, while texts inside the chart drawing stay plain. The chart is
 * built from the slices of fette_torta(), through crea_grafico_torta(), up to
 * genera_grafico_statistiche(), in coordinates whose y axis points upwards. Text is measured here
 * only to keep the pie labels apart.
 */
#include "pdf/registro.h"

#include "config.h"
#include "config_dxcc.h"
#include "pdf/celle.h"
#include "utils/bandplan.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace ludrano::pdf {

namespace {

const QColor kWhitesmoke(0xF5, 0xF5, 0xF5);
const QColor kLightgrey(0xD3, 0xD3, 0xD3);
const QColor kGrigioRiga(0x4A, 0x55, 0x68);  // the cover lines
const QColor kTestoBarre(0x2D, 0x37, 0x48);  // the confirmation texts
const QColor kFondoBarra(0xE2, 0xE8, 0xF0);  // bar backgrounds and the empty pie
const QColor kVerdeLotw(0x48, 0xBB, 0x78);

// Leaves spazio_prima and spazio_dopo at 0; a caller that wants space around the paragraph sets it
// on the result, as copertina() does for its section heading.
StileTesto stile(const char* font, double corpo, double interlinea, const QColor& colore,
                 Allineamento allineamento = Allineamento::Centro)
{
    StileTesto s;
    s.font = QString::fromLatin1(font);
    s.corpo = corpo;
    s.interlinea = interlinea;
    s.colore = colore;
    s.allineamento = allineamento;
    return s;
}

// The text is nearly white, so a table using this style needs a dark header fill; the tables built
// here set sfondo_intestazione to the primary colour.
StileTesto stile_intestazione_tabella()
{
    return stile("Helvetica-Bold", 10, 12, kWhitesmoke);
}

// A paragraph of plain text: whatever it holds prints literally.
Paragrafo paragrafo(const QString& testo, const StileTesto& s)
{
    return {escapa_markup(testo), s};
}

Paragrafo intestazione_pagina(const QString& testo, const ColoriRegistro& colori)
{
    return paragrafo(testo, stile("Helvetica-Bold", 16, 20, colori.primario, Allineamento::Sinistra));
}

// Header cells are parsed as markup too: without the escaping, a "<" in one of these texts would
// raise ErroreMarkup during layout.
QStringList intestazioni_escapate(std::initializer_list<QString> testi)
{
    QStringList out;
    for (const QString& t : testi)
        out << escapa_markup(t);
    return out;
}

// One decimal, with a dot whatever the system locale: 33.333 gives "33.3".
QString una_cifra(double percentuale)
{
    return QString::number(percentuale, 'f', 1);
}

// The text is drawn as it stands, not parsed as markup, so callers must not escape it: an "&amp;"
// would show up literally.
FormaTesto testo_disegno(QPointF punto, const QString& testo, const char* font, double corpo, const QColor& colore,
                         Allineamento ancora = Allineamento::Sinistra)
{
    return FormaTesto{punto, testo, QString::fromLatin1(font), corpo, colore, ancora};
}

// The room a drawing's text takes, in the drawing's coordinates (y upwards), measured with
// the face the page draws it in.
QRectF riquadro_testo(const FormaTesto& t)
{
    const MetrichePdf m = metriche_pdf(font_pdf(t.font, t.corpo));
    const double w = m.horizontalAdvance(t.testo);
    const double x = t.ancora == Allineamento::Sinistra ? t.punto.x()
                     : t.ancora == Allineamento::Destra ? t.punto.x() - w
                                                        : t.punto.x() - w / 2;
    // With y upwards the rectangle starts at its lower edge, the descent below the baseline, and
    // its height grows towards the ascent. What QRectF calls the top is therefore the bottom on
    // the page, which does not matter to intersects().
    return {x, t.punto.y() - m.descent(), w, m.ascent() + m.descent()};
}

// The cover's title block: titles, source and the general statistics.
void copertina(const ContenutoRegistro& c, std::vector<Elemento>& out)
{
    const StileTesto riga_copertina = stile("Helvetica", 13, 16, kGrigioRiga);

    out.push_back(Spaziatore{10});
    out.push_back(paragrafo(T("copertina_titolo"), stile("Helvetica-Bold", 26, 32, c.colori.primario)));
    out.push_back(Spaziatore{5});

    QString sottotitolo = T("copertina_sub");
    if (!c.stazione.isEmpty())
        sottotitolo += QStringLiteral(" - CALLSIGN: ") + c.stazione;
    if (!c.dettagli.isEmpty())
        sottotitolo += QStringLiteral(" (") + c.dettagli + u')';
    out.push_back(paragrafo(sottotitolo, riga_copertina));

    QString sorgente = QStringLiteral("File sorgente: ") + c.sorgente.value_or(QStringLiteral("Log corrente"));
    // The filter note appears only when the printed contacts differ in number from the whole log,
    // e.g. "[Filtro: 120/500 QSO]". The arg() calls act on this literal alone, before it is
    // appended, so a "%1" in the file name is left untouched.
    if (c.contatti.size() != c.dimensione_log)
        sorgente += QStringLiteral(" [Filtro: %1/%2 QSO]").arg(c.contatti.size()).arg(c.dimensione_log);
    out.push_back(paragrafo(sorgente, riga_copertina));

    out.push_back(Spaziatore{20});
    QColor velato = c.colori.primario;
    // The alpha of a style's colour is the opacity of its text, so the 80 pt title prints as a
    // faint 7% tint of the primary colour.
    velato.setAlphaF(0.07f);
    const QString titolo = !c.titolo_custom.isEmpty() ? c.titolo_custom
                           : !c.stazione.isEmpty()     ? c.stazione
                                                       : QStringLiteral("RADIO LOG");
    out.push_back(paragrafo(titolo, stile("Helvetica-Bold", 80, 90, velato)));
    out.push_back(Spaziatore{25});

    StileTesto sezione = stile("Helvetica-Bold", 15, 19, c.colori.secondario);
    sezione.spazio_dopo = 8;
    out.push_back(paragrafo(T("stat_generali"), sezione));

    const StatisticheLog& s = c.statistiche;
    Tabella t;
    t.larghezze = {150, 150, 150, 150};
    t.righe << intestazioni_escapate({T("stat_qso_totali"), T("stat_dxcc"), T("stat_bande"), T("stat_modi")})
            << QStringList{QString::number(s.totale), QString::number(s.dxcc), QString::number(s.bande),
                           QString::number(s.modi_distinti)};
    t.stile_intestazione = stile_intestazione_tabella();
    t.stile_celle = stile("Helvetica-Bold", 18, 22, c.colori.primario);
    t.sfondo_intestazione = c.colori.primario;
    t.sfondi_righe = {c.colori.riga_pari};
    t.griglia = {QColor(0xCB, 0xD5, 0xE0), 1};
    t.padding_alto = 5;
    t.padding_basso = 5;
    out.push_back(std::move(t));

    out.push_back(Spaziatore{15});
    // When each text fits on one line, the blocks above take about 310 pt of the 520.28 pt between
    // the A4 margins. The 450 pt drawing never splits, so it moves whole to the next page.
    out.push_back(genera_grafico_statistiche(s, c.colori));
    out.push_back(InterruzionePagina{});
}

// Each row is built by walking the tags in column order, so widths, titles and cells stay aligned
// by index. Any change to the column list must reach all three.
Tabella tabella_qso(const ContenutoRegistro& c)
{
    Tabella t;
    t.larghezze = larghezze_tabella(c.colonne, larghezza_utile(c.formato));
    QStringList tag, titoli;
    for (const ColonnaPdf& col : c.colonne) {
        tag << col.tag.toUpper();
        titoli << escapa_markup(col.nome);
    }
    t.righe.reserve(c.contatti.size() + 1);
    t.righe << titoli;
    // A null contact still gets a row, formatted from this empty record, so the number of rows
    // keeps matching the number of contacts.
    static const Qso vuoto;
    for (const QsoPtr& q : c.contatti) {
        const Qso& qso = q ? *q : vuoto;
        QStringList riga;
        riga.reserve(tag.size());
        for (const QString& k : tag)
            riga << _formatta_valore(k, qso, true);
        t.righe << std::move(riga);
    }
    t.stile_intestazione = stile_intestazione_tabella();
    t.stile_celle = stile("Helvetica", c.font_size, c.font_size + 2, Qt::black);
    t.sfondo_intestazione = c.colori.primario;
    // The colours cycle over the data rows: the first is unfilled, the second tinted, the third
    // unfilled again.
    t.sfondi_righe = {QColor(), c.colori.riga_pari};
    t.griglia = {kLightgrey, 0.5};
    t.padding_alto = 6;
    // The other rows keep the default bottom padding of 3; only the last row gets 6.
    t.padding_basso_ultima_riga = 6;
    return t;
}

// A QSet has no fixed order, so without the sort the same log could print its lists differently
// from one run to the next. For bands, ordina_bande() then has the last word on the order.
QString ordinati(const QSet<QString>& chiavi, bool bande = false)
{
    QStringList l(chiavi.cbegin(), chiavi.cend());
    l.sort();
    if (bande)
        ordina_bande(l);
    return l.join(QStringLiteral(", "));
}

// The entries are borrowed pointers into the caller's map, which must stay alive and unchanged
// during the call; the table copies the texts it needs. An empty continent prints as "Altri", but
// an unknown code prints as itself even though genera_pagina_dxcc() files that country in the last
// group.
Tabella tabella_continente(const std::vector<const MappaOrdinata<DettaglioPaese>::Voce*>& paesi,
                           const ColoriRegistro& colori)
{
    Tabella t;
    t.larghezze = {200, 40, 40, 120, 120, 40, 40};
    t.righe << QStringList{QStringLiteral("Country / DXCC"), QStringLiteral("Cont."), QStringLiteral("QSO"),
                           QStringLiteral("Bande"), QStringLiteral("Modi"), QStringLiteral("LoTW"),
                           QStringLiteral("eQSL")};
    for (const auto* voce : paesi) {
        const DettaglioPaese& d = voce->second;
        t.righe << QStringList{escapa_markup(voce->first),
                               escapa_markup(d.continente.isEmpty() ? QStringLiteral("Altri") : d.continente),
                               QString::number(d.qso),
                               escapa_markup(ordinati(d.bande, true)),
                               escapa_markup(ordinati(d.modi)),
                               marca_conferma_pdf(d.lotw > 0),
                               marca_conferma_pdf(d.eqsl > 0)};
    }
    t.stile_intestazione = stile_intestazione_tabella();
    t.stile_celle = stile("Helvetica", 8, 10, Qt::black);
    t.allineamento_colonne = {Allineamento::Sinistra, Allineamento::Centro, Allineamento::Centro,
                              Allineamento::Centro,   Allineamento::Centro, Allineamento::Centro,
                              Allineamento::Centro};
    t.sfondo_intestazione = colori.primario;
    t.sfondi_righe = {QColor(), colori.riga_pari};
    t.griglia = {kLightgrey, 0.4};
    t.padding_alto = 4;
    t.padding_basso = 4;
    return t;
}

// One confirmation line of the chart block: its text and its bar.
void barra_conferme(const char* servizio, int conteggio, int totale, double y_testo, double y_barra,
                    const QColor& riempimento, std::vector<Forma>& forme)
{
    // The 100.0 forces floating-point division. 30 of 120 contacts give 25.0%, and below a fill of
    // floor(62.5) = 62 pt out of 250.
    const double percentuale = totale > 0 ? 100.0 * conteggio / totale : 0.0;
    forme.push_back(testo_disegno({390, y_testo},
                                  QStringLiteral("%1: %2 / %3 QSO (%4%)")
                                      .arg(QString::fromLatin1(servizio))
                                      .arg(conteggio)
                                      .arg(totale)
                                      .arg(una_cifra(percentuale)),
                                  "Helvetica", 10, kTestoBarre));
    forme.push_back(FormaRettangolo{QRectF(390, y_barra, 250, 14), kFondoBarra, {}});
    // At least 1 pt is filled, so a count of 0 still shows a sliver. There is no upper limit: the
    // bar stays within its background only while conteggio does not exceed totale. The background
    // is pushed first because later shapes are drawn over earlier ones.
    const double pieno = std::max(1.0, std::floor(250 * percentuale / 100));
    forme.push_back(FormaRettangolo{QRectF(390, y_barra, pieno, 14), riempimento, {}});
}

} // namespace

ColoriRegistro ColoriRegistro::da(const MappaColori& colori)
{
    ColoriRegistro c;
    const auto leggi = [&](const char* chiave, QColor& dove) {
        const QString* v = colori.find(QString::fromLatin1(chiave));
        if (v && colore_valido(*v))
            dove = QColor::fromString(*v);
    };
    leggi("primario", c.primario);
    leggi("secondario", c.secondario);
    leggi("riga_pari", c.riga_pari);
    return c;
}

QSizeF pagina_registro(const QString& formato)
{
    return formato == u"US Letter" ? LETTER_ORIZZONTALE : A4_ORIZZONTALE;
}

// The table is centred and spills evenly when wider than the frame. On US Letter the frame is 792
// - 50 = 742 pt, so a 756 pt table reaches 7 pt into each side margin; on A4 the excess is only
// 0.11 pt.
double larghezza_utile(const QString& formato)
{
    return formato == u"US Letter" ? 756 : 792;
}

std::vector<double> larghezze_tabella(const QList<ColonnaPdf>& colonne, double obiettivo)
{
    std::vector<double> w;
    double somma = 0;
    for (const ColonnaPdf& c : colonne) {
        w.push_back(c.larghezza);
        somma += c.larghezza;
    }
    // A sum of 0 has no proportion to keep: the widths stay, and the layout reports them.
    if (somma > 0 && somma < obiettivo) {
        // Widths adding up to 600 with a target of 792 give 1 + 192 / 600 = 1.32, so a 100 pt
        // column becomes 132 pt. A sum already at or above the target is never shrunk.
        const double fattore = 1 + (obiettivo - somma) / somma;
        for (double& x : w)
            x *= fattore;
    }
    return w;
}

std::vector<Fetta> fette_torta(const ConteggiOrdinati& diz, int totale, const ColoriRegistro& colori)
{
    const QColor tavolozza[] = {colori.primario,        colori.secondario,      QColor(0x42, 0x99, 0xE1),
                                QColor(0x48, 0xBB, 0x78), QColor(0xED, 0x89, 0x36), QColor(0xA0, 0xAE, 0xC0)};
    std::vector<const ConteggiOrdinati::Voce*> voci;
    for (const auto& v : diz)
        voci.push_back(&v);
    // Sorting pointers leaves the map as it is, and the stable sort keeps equal counts in map
    // order, so which of them make the first five does not vary between runs.
    std::stable_sort(voci.begin(), voci.end(), [](const auto* a, const auto* b) { return a->second > b->second; });

    const auto percentuale = [totale](int n) { return totale > 0 ? 100.0 * n / totale : 0.0; };
    std::vector<Fetta> fette;
    int altri = 0;
    for (std::size_t i = 0; i < voci.size(); ++i) {
        // Counts of 40, 30, 10, 10, 5, 3 and 2 out of 100 give five slices and an "Altri" of 5, or
        // 5%. The first five palette colours go by rank; the sixth is reserved for "Altri".
        if (i < 5)
            fette.push_back({voci[i]->first, voci[i]->second, percentuale(voci[i]->second), tavolozza[i]});
        else
            altri += voci[i]->second;
    }
    if (altri != 0)
        fette.push_back({QStringLiteral("Altri"), altri, percentuale(altri), tavolozza[5]});
    return fette;
}

GraficoTorta crea_grafico_torta(const ConteggiOrdinati& diz, int totale, double x, double y, double raggio,
                                const ColoriRegistro& colori, const std::vector<QRectF>& liberi)
{
    GraficoTorta g;
    const QPointF centro(x + raggio, y + raggio);
    const Tratto bordo{Qt::white, 0.5};
    const std::vector<Fetta> fette = fette_torta(diz, totale, colori);
    double somma = 0;
    for (const Fetta& f : fette)
        somma += std::max(f.conteggio, 0);
    // Nothing to divide: a plain disc and no legend.
    if (somma <= 0 || totale <= 0) {
        g.torta.push_back(FormaCerchio{centro, raggio, kFondoBarra, bordo});
        return g;
    }

    // For the pie at (10, 260) with radius 75 the legend starts at x = 195, y = 400, to the right
    // of the disc and just under its top; each entry sits 14 pt lower than the one before.
    const QPointF riferimento(x + 2 * raggio + 35, y + 2 * raggio - 10);
    for (std::size_t i = 0; i < fette.size(); ++i) {
        const double alto = riferimento.y() - 14.0 * static_cast<double>(i);
        g.legenda.push_back(FormaRettangolo{QRectF(riferimento.x(), alto - 6, 10, 6), fette[i].colore, {}});
        g.legenda.push_back(testo_disegno({riferimento.x() + 18, alto - 6},
                                          fette[i].nome + QStringLiteral(" (") + una_cifra(fette[i].percentuale)
                                              + QStringLiteral("%)"),
                                          "Helvetica", 10, Qt::black));
    }

    // Slices run clockwise from the top; each label sits just outside the rim at the
    // slice's middle, anchored away from the pie. Small neighbouring slices would pile their
    // labels up: a label that would overlap one already placed, the legend or the areas the
    // caller keeps free (the headings) moves outwards, and where no free place is left (or it
    // would read "0%") it is left out; the legend still lists it.
    std::vector<QRectF> occupati = liberi;
    for (const Forma& f : g.legenda) {
        if (const auto* t = std::get_if<FormaTesto>(&f))
            occupati.push_back(riquadro_testo(*t));
        else if (const auto* r = std::get_if<FormaRettangolo>(&f))
            occupati.push_back(r->rettangolo);
    }
    // Tries 6, 18 and 30 pt outside the rim and takes the first spot whose box meets nothing
    // occupied, then marks that box as occupied for the labels that follow. The 3 pt drop brings
    // the middle of the 9 pt text near the chosen point instead of its baseline.
    const auto posa_etichetta = [&](double medio, const QString& testo) {
        const double cx = std::cos(medio), cy = std::sin(medio);
        const Allineamento ancora = cx > 0.25    ? Allineamento::Sinistra
                                    : cx < -0.25 ? Allineamento::Destra
                                                 : Allineamento::Centro;
        for (const double distanza : {6.0, 18.0, 30.0}) {
            const QPointF punto(centro.x() + (raggio + distanza) * cx, centro.y() + (raggio + distanza) * cy - 3);
            const FormaTesto etichetta = testo_disegno(punto, testo, "Helvetica-Bold", 9, Qt::black, ancora);
            const QRectF riquadro = riquadro_testo(etichetta);
            if (std::none_of(occupati.begin(), occupati.end(),
                             [&](const QRectF& r) { return r.intersects(riquadro); })) {
                occupati.push_back(riquadro);
                g.torta.push_back(etichetta);
                return;
            }
        }
    };
    double inizio = 90;
    for (const Fetta& f : fette) {
        // Negative spans turn clockwise. A first slice with a quarter of the sum runs from 90 to 0
        // degrees; its label is aimed at 45 degrees, where the cosine of 0.71 anchors the text at
        // its start, and the next slice begins at 0.
        const double ampiezza = -360.0 * std::max(f.conteggio, 0) / somma;
        g.torta.push_back(FormaSettore{centro, raggio, inizio, ampiezza, f.colore, bordo});
        const QString testo = QString::number(f.percentuale, 'f', 0) + u'%';
        if (testo != u"0%")
            posa_etichetta(qDegreesToRadians(inizio + ampiezza / 2), testo);
        inizio += ampiezza;
    }
    return g;
}

Disegno genera_grafico_statistiche(const StatisticheLog& stats, const ColoriRegistro& colori)
{
    Disegno d;
    d.larghezza = 740;
    d.altezza = 450;
    auto& forme = d.forme;
    // The pies' labels keep clear of every heading.
    std::vector<QRectF> titoli;
    // Each heading's box is recorded as it is added. The headings must all come before the pies,
    // because torta() passes the boxes collected so far as areas to keep free.
    const auto titolo = [&](double x, double y, const char* testo) {
        forme.push_back(testo_disegno({x, y}, QString::fromUtf8(testo), "Helvetica-Bold", 12, colori.primario));
        titoli.push_back(riquadro_testo(std::get<FormaTesto>(forme.back())));
    };
    titolo(10, 432, "Distribuzione per Continente");
    titolo(390, 432, "Distribuzione per Modo Operativo");
    titolo(10, 187, "Distribuzione per Banda");
    titolo(390, 187, "Stato Conferme Digitali");
    const auto torta = [&](const ConteggiOrdinati& diz, double x, double y) {
        GraficoTorta g = crea_grafico_torta(diz, stats.totale, x, y, 75, colori, titoli);
        forme.insert(forme.end(), g.torta.begin(), g.torta.end());
        forme.insert(forme.end(), g.legenda.begin(), g.legenda.end());
    };
    torta(stats.ripartizione_continenti, 10, 260);
    torta(stats.ripartizione_modi, 390, 260);
    torta(stats.ripartizione_bande, 10, 15);
    barra_conferme("LoTW", stats.lotw_confermati, stats.totale, 135, 115, kVerdeLotw, forme);
    barra_conferme("eQSL", stats.eqsl_confermati, stats.totale, 75, 55, colori.secondario, forme);
    return d;
}

std::vector<Elemento> genera_pagina_dxcc(const StatisticheLog& stats, const ColoriRegistro& colori)
{
    std::vector<Elemento> out;
    out.push_back(intestazione_pagina(T("dxcc_riepilogo"), colori));
    out.push_back(Spaziatore{10});

    using Voce = MappaOrdinata<DettaglioPaese>::Voce;
    std::vector<const Voce*> paesi;
    for (const Voce& v : stats.dxcc_dettaglio)
        paesi.push_back(&v);
    // Sorting once before the split is enough: countries are appended to their groups in this
    // order, so each table comes out alphabetical.
    std::sort(paesi.begin(), paesi.end(), [](const Voce* a, const Voce* b) { return a->first < b->first; });

    // A continent outside the known list joins "Altri", so that no country is left out.
    constexpr std::size_t kAltri = CONTINENTS_ORDER.size() - 1;
    std::array<std::vector<const Voce*>, CONTINENTS_ORDER.size()> gruppi;
    for (const Voce* v : paesi) {
        const auto it = std::find(CONTINENTS_ORDER.begin(), CONTINENTS_ORDER.end(), QStringView(v->second.continente));
        gruppi[it == CONTINENTS_ORDER.end() ? kAltri : std::size_t(it - CONTINENTS_ORDER.begin())].push_back(v);
    }

    StileTesto separatore = stile("Helvetica-Bold", 9, 11, colori.secondario, Allineamento::Sinistra);
    for (std::size_t i = 0; i < gruppi.size(); ++i) {
        if (gruppi[i].empty())
            continue;
        Paragrafo titolo = paragrafo(QStringLiteral("── %1 (%2 entità) ──")
                                         .arg(CONTINENTS_ORDER[i].toString())
                                         .arg(qsizetype(gruppi[i].size())),
                                     separatore);
        // Keeps the heading together with the spacer and the first rows of its table, so it never
        // ends a page alone.
        titolo.con_il_seguente = true;
        out.push_back(std::move(titolo));
        out.push_back(Spaziatore{4});
        out.push_back(tabella_continente(gruppi[i], colori));
        out.push_back(Spaziatore{12});
    }
    return out;
}

// The cover closes its own page but the DXCC elements do not, so the break after them is added
// here. An empty passo is allowed and has to be tested before each call, since calling an empty
// std::function throws.
Documento componi_registro(const ContenutoRegistro& c, const PassoRegistro& passo)
{
    Documento doc{pagina_registro(c.formato), {25, 25, 25, 50}, {}};
    auto& out = doc.elementi;

    if (passo)
        passo(0.10, T("pdf_step_copertina"));
    copertina(c, out);

    if (c.dxcc_page && !c.statistiche.dxcc_dettaglio.empty()) {
        for (Elemento& e : genera_pagina_dxcc(c.statistiche, c.colori))
            out.push_back(std::move(e));
        out.push_back(InterruzionePagina{});
    }

    QString intestazione = T("log_stazione");
    if (!c.stazione.isEmpty())
        intestazione += QStringLiteral(" - ") + c.stazione;
    out.push_back(intestazione_pagina(intestazione, c.colori));
    out.push_back(Spaziatore{10});
    if (passo)
        passo(0.45, T("pdf_step_tabella"));
    out.push_back(tabella_qso(c));
    return doc;
}

} // namespace ludrano::pdf
