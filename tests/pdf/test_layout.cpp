// The flowing layout, checked on the pages it records on the canvas: markup, line breaks,
// page breaks, tables with repeated header rows, drawings, progress and cancelling.

#include "pdf/layout.h"

#include "lettore_pdf.h"
#include "test_env.h"

#include <cmath>

using namespace ludrano::pdf;
using ludrano::test::testi;

namespace {

QStringList parole(const Pagina& p)
{
    QStringList out;
    for (const OpTesto& t : testi(p))
        out << t.testo;
    return out;
}

// Text lines of a page: texts joined by baseline, top to bottom.
QStringList righe(const Pagina& p)
{
    std::map<double, QString> per_base;
    for (const OpTesto& t : testi(p))
        per_base[t.base.y()] += t.testo;
    QStringList out;
    for (const auto& [y, s] : per_base)
        out << s;
    return out;
}

// A 300 x 200 pt page with 10 pt margins: a 280 x 180 pt frame.
Documento documento(std::vector<Elemento> elementi)
{
    return {QSizeF(300, 200), {10, 10, 10, 10}, std::move(elementi)};
}

std::vector<Pagina> impaginato(const Documento& d, Avanzamento* av = nullptr)
{
    ElegantNumberedCanvas c(QString(), d.pagina);
    impagina(d, c, av);
    return c.pagine_salvate();
}

Paragrafo paragrafo(const QString& testo, double corpo = 10, double interlinea = 12)
{
    Paragrafo p;
    p.testo = testo;
    p.stile.corpo = corpo;
    p.stile.interlinea = interlinea;
    return p;
}

Frammento fr(const char* testo, bool b = false, QColor colore = QColor())
{
    return {QString::fromUtf8(testo), b, false, colore, false};
}

Tabella tabella(int dati, int colonne = 2)
{
    Tabella t;
    t.larghezze.assign(colonne, 100);
    QStringList intestazione;
    for (int c = 0; c < colonne; ++c)
        intestazione << QStringLiteral("H%1").arg(c);
    t.righe << intestazione;
    for (int r = 0; r < dati; ++r) {
        QStringList riga;
        for (int c = 0; c < colonne; ++c)
            riga << QStringLiteral("R%1C%2").arg(r, 3, 10, QLatin1Char('0')).arg(c);
        t.righe << riga;
    }
    t.stile_celle.corpo = 7;
    t.stile_celle.interlinea = 9;
    t.griglia = {QColor(0xD3, 0xD3, 0xD3), 0.5};
    return t;
}

} // namespace

TEST(PdfMarkup, EscapingReplacesAmpersandFirst)
{
    EXPECT_EQ(escapa_markup(u"A & B <x> &lt;"), QStringLiteral("A &amp; B &lt;x&gt; &amp;lt;"));
    EXPECT_EQ(escapa_markup(u"plain"), QStringLiteral("plain"));
    EXPECT_EQ(analizza_markup(escapa_markup(u"R&D <br/> & <b>")),
              std::vector<Frammento>{fr("R&D <br/> & <b>")});
}

TEST(PdfMarkup, RunsOfTheCellMarkup)
{
    const QColor blu(0x2B, 0x6C, 0xB0);
    Frammento br;
    br.a_capo = true;
    struct Caso {
        const char* markup;
        std::vector<Frammento> attesi;
    };
    const Caso casi[] = {
        {"SSB <font color='#2B6CB0'><b>(USB)</b></font>", {fr("SSB "), fr("(USB)", true, blu)}},
        {"20M<br/><font color='#2B6CB0'><b>(QO-100)</b></font>", {fr("20M"), br, fr("(QO-100)", true, blu)}},
        {"<font color='green'><b>V</b></font>", {fr("V", true, QColor(0, 0x80, 0))}},
        {"<font color=\"gray\">-</font>", {fr("-", false, QColor(0x80, 0x80, 0x80))}},
        {"A &amp; B &lt;x&gt; &quot;&#233;&#x41;", {fr("A & B <x> \"éA")}},
        {"AT&T &bogus; &", {fr("AT&T &bogus; &")}},
        {"a<br>b<BR />c", {fr("a"), br, fr("b"), br, fr("c")}},
        {"<b>x <i>y</i></b> z", {fr("x ", true), {QStringLiteral("y"), true, true, QColor(), false}, fr(" z")}},
        {"", {}},
    };
    for (const Caso& k : casi)
        EXPECT_EQ(analizza_markup(QString::fromUtf8(k.markup)), k.attesi) << k.markup;
}

TEST(PdfMarkup, MalformedMarkupIsAnError)
{
    for (const char* m : {"a < b", "<x>y</x>", "<b>open", "</b>", "<b>x</i>", "<font size=3>x</font>",
                          "<font color='nope'>x</font>", "<font color='#112233>x</font>", "<b/>", "<b class=x>y</b>"})
        EXPECT_THROW(analizza_markup(QString::fromUtf8(m)), ErroreMarkup) << m;
}

TEST(PdfLayout, ParagraphWrapsWordsWithinTheFrame)
{
    QStringList parole_testo;
    for (int i = 0; i < 40; ++i)
        parole_testo << QStringLiteral("parola%1").arg(i);
    const auto pagine = impaginato(documento({paragrafo(parole_testo.join(u"  \n "))}));
    ASSERT_EQ(pagine.size(), 1u);
    const QStringList r = righe(pagine[0]);
    ASSERT_GT(r.size(), 3);
    // Whitespace collapses to single spaces, no word is lost or cut, every line fits.
    EXPECT_EQ(r.join(u' '), parole_testo.join(u' '));
    const QFont f = font_pdf(u"Helvetica", 10);
    for (const QString& riga : r) {
        EXPECT_LE(metriche_pdf(f).horizontalAdvance(riga), 280 + 1e-6) << riga.toStdString();
        EXPECT_FALSE(riga.startsWith(u' ') || riga.endsWith(u' '));
    }
    // A line more would have overflowed: the next word does not fit on it.
    const QString prima = r[0];
    const QString seguente = r[1].section(u' ', 0, 0);
    EXPECT_GT(metriche_pdf(f).horizontalAdvance(prima + u' ' + seguente), 280);
    // First baseline one font size below the top, then one leading per line.
    const auto t = testi(pagine[0]);
    EXPECT_DOUBLE_EQ(t.front().base.y(), 10 + 10);
    EXPECT_DOUBLE_EQ(t.back().base.y(), 10 + 10 + 12 * (r.size() - 1));
    EXPECT_DOUBLE_EQ(t.front().base.x(), 10);
}

TEST(PdfLayout, LongWordsAreCutAndLineBreaksForced)
{
    const QString lunga(300, u'W');
    const auto pagine = impaginato(documento({paragrafo(lunga), paragrafo(QStringLiteral("uno<br/>due"))}));
    ASSERT_EQ(pagine.size(), 1u);
    const QStringList r = righe(pagine[0]);
    ASSERT_GE(r.size(), 4);
    EXPECT_EQ(r.mid(0, r.size() - 2).join(QString()), lunga);
    for (const QString& riga : r.mid(0, r.size() - 2))
        EXPECT_LE(metriche_pdf(font_pdf(u"Helvetica", 10)).horizontalAdvance(riga), 280 + 1e-6);
    EXPECT_EQ(r.mid(r.size() - 2), (QStringList{QStringLiteral("uno"), QStringLiteral("due")}));
}

TEST(PdfLayout, AlignmentColourAndBoldRuns)
{
    Paragrafo p = paragrafo(QStringLiteral("Mode <font color='#2B6CB0'><b>(USB)</b></font>"));
    p.stile.allineamento = Allineamento::Centro;
    p.stile.colore = QColor(0x1A, 0x36, 0x5D);
    const auto t = testi(impaginato(documento({p}))[0]);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].testo, QStringLiteral("Mode "));
    EXPECT_EQ(t[0].colore, QColor(0x1A, 0x36, 0x5D).rgba64());
    EXPECT_EQ(t[1].testo, QStringLiteral("(USB)"));
    EXPECT_EQ(t[1].colore, QColor(0x2B, 0x6C, 0xB0).rgba64());
    const double w0 = metriche_pdf(font_pdf(u"Helvetica", 10)).horizontalAdvance(t[0].testo);
    const double w1 = metriche_pdf(font_pdf(u"Helvetica-Bold", 10)).horizontalAdvance(t[1].testo);
    EXPECT_NEAR(t[1].base.x(), t[0].base.x() + w0, 1e-6);
    EXPECT_NEAR(t[0].base.x() - 10, 280 - (t[1].base.x() + w1 - 10), 1e-6); // centred
}

TEST(PdfLayout, ParagraphsSplitBetweenPagesAtLineBoundaries)
{
    QStringList trenta;
    for (int i = 0; i < 30; ++i)
        trenta << QStringLiteral("riga%1").arg(i);
    Paragrafo p = paragrafo(trenta.join(QStringLiteral("<br/>")));
    p.stile.spazio_prima = 50; // dropped at the top of the first page
    const auto pagine = impaginato(documento({p}));
    ASSERT_EQ(pagine.size(), 2u);
    EXPECT_EQ(righe(pagine[0]), trenta.mid(0, 15)); // 180 pt of 12 pt lines
    EXPECT_EQ(righe(pagine[1]), trenta.mid(15));
    EXPECT_DOUBLE_EQ(testi(pagine[1]).front().base.y(), 20);
}

TEST(PdfLayout, SpacersPageBreaksAndEmptyPages)
{
    // A spacer that does not fit ends the page and is not carried over; a page break on
    // an empty page, or at the end, adds no page.
    const auto pagine = impaginato(documento({InterruzionePagina{}, paragrafo(QStringLiteral("a")),
                                              Spaziatore{100}, Spaziatore{100}, paragrafo(QStringLiteral("b")),
                                              InterruzionePagina{}, InterruzionePagina{},
                                              paragrafo(QStringLiteral("c")), InterruzionePagina{}}));
    ASSERT_EQ(pagine.size(), 3u);
    EXPECT_EQ(parole(pagine[0]), QStringList{QStringLiteral("a")});
    EXPECT_EQ(parole(pagine[1]), QStringList{QStringLiteral("b")});
    EXPECT_DOUBLE_EQ(testi(pagine[1])[0].base.y(), 20);
    EXPECT_EQ(parole(pagine[2]), QStringList{QStringLiteral("c")});

    EXPECT_EQ(impaginato(documento({})).size(), 1u);
    Paragrafo dopo = paragrafo(QStringLiteral("x"));
    dopo.stile.spazio_dopo = 20;
    const auto t = testi(impaginato(documento({dopo, paragrafo(QStringLiteral("y"))}))[0]);
    EXPECT_DOUBLE_EQ(t[1].base.y() - t[0].base.y(), 12 + 20);
}

TEST(PdfLayout, TableHeaderRepeatsOnEveryPageAndNoRowIsLost)
{
    Tabella t = tabella(100);
    t.sfondo_intestazione = QColor(0x1A, 0x36, 0x5D);
    t.sfondi_righe = {QColor(), QColor(0xED, 0xF2, 0xF7)};
    const auto pagine = impaginato(documento({paragrafo(QStringLiteral("Titolo")), t}));
    ASSERT_GE(pagine.size(), 3u);

    QStringList dati;
    for (const Pagina& p : pagine) {
        const QStringList w = parole(p);
        const qsizetype inizio = &p == &pagine[0] ? 1 : 0; // the title comes first
        ASSERT_GE(w.size(), inizio + 4);
        EXPECT_EQ(w.mid(inizio, 2), (QStringList{QStringLiteral("H0"), QStringLiteral("H1")}));
        EXPECT_FALSE(w.mid(inizio + 2).contains(QStringLiteral("H0")));
        dati << w.mid(inizio + 2);
    }
    QStringList attesi;
    for (int r = 0; r < 100; ++r)
        attesi << QStringLiteral("R%1C0").arg(r, 3, 10, QLatin1Char('0'))
               << QStringLiteral("R%1C1").arg(r, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(dati, attesi);

    // Every row stays inside the frame, with a 3 + 9 + 3 pt data row.
    for (const Pagina& p : pagine)
        for (const OpTesto& op : testi(p))
            EXPECT_LE(op.base.y(), 190);
    // Even data rows are filled, odd ones are not; each page's part gets its own grid.
    int strisce = 0, intestazioni = 0;
    for (const Pagina& p : pagine)
        for (const Operazione& op : p.operazioni)
            if (const auto* r = std::get_if<OpRettangolo>(&op)) {
                EXPECT_DOUBLE_EQ(r->rettangolo.width(), 200);
                EXPECT_DOUBLE_EQ(r->rettangolo.x(), 50); // centred in the 280 pt frame
                (r->riempimento == QColor(0x1A, 0x36, 0x5D).rgba64() ? intestazioni : strisce)++;
            }
    EXPECT_EQ(strisce, 50);
    EXPECT_EQ(intestazioni, static_cast<int>(pagine.size()));
    for (const Pagina& p : pagine) {
        int linee = 0;
        for (const Operazione& op : p.operazioni)
            linee += std::holds_alternative<OpLinea>(op);
        const int celle = static_cast<int>(testi(p).size()) - (&p == &pagine[0] ? 1 : 0);
        EXPECT_EQ(linee, celle / 2 + 1 + 3) << p.numero; // a rule under every row and above the first

    }
}

TEST(PdfLayout, TableStartsOnTheNextPageRatherThanLeaveItsHeaderAlone)
{
    // 165 pt of text leaves 15 pt: room for the 18 pt header, not for a row under it.
    QStringList linee(13, QStringLiteral("x"));
    Paragrafo p = paragrafo(linee.join(QStringLiteral("<br/>")), 10, 12.5);
    Tabella t = tabella(3);
    t.stile_intestazione.corpo = 9;
    t.stile_intestazione.interlinea = 9;
    const auto pagine = impaginato(documento({p, t}));
    ASSERT_EQ(pagine.size(), 2u);
    EXPECT_FALSE(parole(pagine[0]).contains(QStringLiteral("H0")));
    EXPECT_EQ(parole(pagine[1]).mid(0, 2), (QStringList{QStringLiteral("H0"), QStringLiteral("H1")}));
}

TEST(PdfLayout, AHeadingGoesWithTheFirstRowsOfItsTable)
{
    // 150 pt of text leaves 30 pt: room for the 12 pt heading and the spacer, not for the
    // table's header and first row under them. A plain paragraph stays where it falls.
    QStringList linee(12, QStringLiteral("x"));
    const Paragrafo testo = paragrafo(linee.join(QStringLiteral("<br/>")), 10, 12.5);
    for (const bool tieni : {true, false}) {
        Paragrafo titolo = paragrafo(QStringLiteral("Europa"));
        titolo.con_il_seguente = tieni;
        const auto pagine = impaginato(documento({testo, titolo, Spaziatore{4}, tabella(3)}));
        ASSERT_EQ(pagine.size(), 2u);
        EXPECT_EQ(parole(pagine[0]).contains(QStringLiteral("Europa")), !tieni);
        if (tieni)
            EXPECT_EQ(parole(pagine[1]).mid(0, 2), (QStringList{QStringLiteral("Europa"), QStringLiteral("H0")}));
    }
}

TEST(PdfLayout, CellsWrapAlignAndPadTheLastRow)
{
    Tabella t;
    t.larghezze = {60, 100};
    t.righe = {{QStringLiteral("A"), QStringLiteral("B")},
               {QStringLiteral("una cella lunga"), QStringLiteral("x")},
               {QStringLiteral("y"), QStringLiteral("z")}};
    t.allineamento_colonne = {Allineamento::Sinistra, Allineamento::Destra};
    t.padding_alto = 6;
    t.padding_basso_ultima_riga = 6;
    std::map<QString, QPointF> base;
    for (const OpTesto& o : testi(impaginato(documento({t}))[0]))
        base.emplace(o.testo, o.base);
    const double x_tab = 10 + (280 - 160) / 2.0;
    // Rows of 6 + 12 + 3, 6 + 24 + 3 and 6 + 12 + 6 pt from the top margin.
    EXPECT_EQ(base.at(QStringLiteral("A")), QPointF(x_tab + 6, 10 + 6 + 10));
    // The long cell wraps inside its 48 pt; its neighbour sits in the middle beside it,
    // against the column's right padding.
    EXPECT_EQ(base.at(QStringLiteral("una cella")), QPointF(x_tab + 6, 31 + 6 + 10));
    EXPECT_EQ(base.at(QStringLiteral("lunga")), QPointF(x_tab + 6, 31 + 6 + 10 + 12));
    const double wx = metriche_pdf(font_pdf(u"Helvetica", 10)).horizontalAdvance(QStringLiteral("x"));
    EXPECT_NEAR(base.at(QStringLiteral("x")).x(), x_tab + 160 - 6 - wx, 1e-6);
    EXPECT_DOUBLE_EQ(base.at(QStringLiteral("x")).y(), 31 + 6 + 6 + 10);
    EXPECT_DOUBLE_EQ(base.at(QStringLiteral("y")).y(), 64 + 6 + 10);
}

TEST(PdfLayout, RowTallerThanAPageIsPlacedAndTheLayoutEnds)
{
    Tabella t = tabella(2);
    t.larghezze = {14, 100}; // 2 pt of text width: one character per line
    t.righe[1][0] = QString(40, u'M');
    const auto pagine = impaginato(documento({t}));
    // The 480 pt row runs past the foot of the first page; the next row gets a page of its own.
    ASSERT_EQ(pagine.size(), 2u);
    EXPECT_TRUE(parole(pagine[0]).contains(QStringLiteral("R000C1")));
    EXPECT_EQ(parole(pagine[0]).count(QStringLiteral("M")), 40);
    EXPECT_EQ(parole(pagine[1]).join(QString()), QStringLiteral("H0H1R001C0R001C1")); // cut to fit 2 pt
}

TEST(PdfLayout, InvalidTablesAndStylesAreRefused)
{
    const auto con = [](auto cambia) {
        Tabella t = tabella(2);
        cambia(t);
        return documento({t});
    };
    ElegantNumberedCanvas c(QString(), QSizeF(300, 200));
    EXPECT_THROW(impagina(con([](Tabella& t) { t.larghezze = {0, 0}; }), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.larghezze = {}; t.righe = {}; }), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.larghezze[0] = std::nan(""); }), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.larghezze[0] = -5; }), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.larghezze[0] = INFINITY; }), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.righe[1].removeLast(); }), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.stile_celle.corpo = 0; }), c), std::invalid_argument);
    EXPECT_THROW(impagina(documento({paragrafo(QStringLiteral("x"), 10, 0)}), c), std::invalid_argument);
    EXPECT_THROW(impagina(con([](Tabella& t) { t.righe[2][1] = QStringLiteral("a < b"); }), c), ErroreMarkup);
    EXPECT_THROW(impagina(Documento{QSizeF(100, 100), {60, 60, 0, 0}, {}}, c), std::invalid_argument);
}

TEST(PdfLayout, DrawingsInTheirOwnUpwardCoordinates)
{
    Disegno d;
    d.larghezza = 200;
    d.altezza = 100;
    d.allineamento = Allineamento::Centro;
    d.forme = {
        FormaRettangolo{QRectF(10, 20, 30, 40), QColor(Qt::red), {}},
        FormaTesto{QPointF(100, 50), QStringLiteral("Altri"), QStringLiteral("Helvetica-Bold"), 9, Qt::black,
                   Allineamento::Centro},
        FormaSettore{QPointF(50, 50), 40, 0, 90, QColor(Qt::blue), {Qt::white, 0.5}},
        FormaSettore{QPointF(150, 50), 40, 0, 360, QColor(Qt::green), {}},
        FormaCerchio{QPointF(150, 50), 10, QColor(), {Qt::black, 1}},
    };
    const auto pagine = impaginato(documento({paragrafo(QStringLiteral("sopra")), d}));
    ASSERT_EQ(pagine.size(), 1u);
    const auto& ops = pagine[0].operazioni;
    ASSERT_EQ(ops.size(), 6u);
    const double x0 = 10 + 40, y0 = 10 + 12 + 100; // the drawing's lower-left corner on the page
    const auto& r = std::get<OpRettangolo>(ops[1]);
    EXPECT_EQ(r.rettangolo, QRectF(x0 + 10, y0 - 60, 30, 40));
    const auto& t = std::get<OpTesto>(ops[2]);
    const double w = metriche_pdf(font_pdf(u"Helvetica-Bold", 9)).horizontalAdvance(QStringLiteral("Altri"));
    EXPECT_NEAR(t.base.x(), x0 + 100 - w / 2, 1e-6);
    EXPECT_DOUBLE_EQ(t.base.y(), y0 - 50);
    // The quarter wedge from 0 to 90 degrees lies up and to the right of its centre.
    const auto& quarto = std::get<OpPercorso>(ops[3]).percorso;
    const QPointF c1(x0 + 50, y0 - 50);
    EXPECT_TRUE(quarto.contains(c1 + QPointF(15, -15)));
    EXPECT_FALSE(quarto.contains(c1 + QPointF(15, 15)));
    EXPECT_FALSE(quarto.contains(c1 + QPointF(-15, -15)));
    const auto& disco = std::get<OpPercorso>(ops[4]).percorso;
    EXPECT_EQ(disco.boundingRect(), QRectF(x0 + 110, y0 - 90, 80, 80));
    EXPECT_TRUE(disco.contains(QPointF(x0 + 150, y0 - 50)));
    EXPECT_EQ(std::get<OpPercorso>(ops[5]).riempimento.alpha(), 0);

    // A drawing that does not fit under the text moves whole to the next page.
    d.altezza = 175;
    EXPECT_EQ(impaginato(documento({paragrafo(QStringLiteral("sopra")), d})).size(), 2u);
}

TEST(PdfLayout, ProgressCountsPagesAndCancelStopsTheBuild)
{
    Avanzamento av;
    const auto pagine = impaginato(documento({tabella(100)}), &av);
    EXPECT_EQ(av.pagine.load(), static_cast<int>(pagine.size()));

    Avanzamento fermo;
    fermo.annulla = true;
    ElegantNumberedCanvas c(QString(), QSizeF(300, 200));
    EXPECT_THROW(impagina(documento({tabella(100)}), c, &fermo), GenerazioneAnnullata);
    EXPECT_EQ(fermo.pagine.load(), 0);
}
