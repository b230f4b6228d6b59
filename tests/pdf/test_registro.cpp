// The logbook's content: cell texts, widths, pie slices, the chart block, the DXCC page and
// the order of the whole document; then real logbooks written and read back with poppler.

#include "pdf/celle.h"
#include "pdf/registro.h"

#include "config.h"
#include "lettore_pdf.h"
#include "test_env.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace ludrano;
using namespace ludrano::pdf;

namespace {

// Texts of the program are compared in Italian.
class RegistroInItaliano : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is a setting of the whole program, so the old value is kept and put back in
        // TearDown. Otherwise tests that run later would depend on the order.
        m_prima = lingua();
        imposta_lingua(QStringLiteral("IT"));
    }
    // GoogleTest calls TearDown even after a failed or skipped test, so the language is restored
    // in those cases too.
    void TearDown() override { imposta_lingua(m_prima); }

private:
    QString m_prima;
};

std::string s(const QString& q)
{
    return q.toStdString();
}

// One line per element: "S10" a spacer, "P text" a paragraph, "T rows x cols" a table,
// "D" a drawing, "B" a page break.
std::vector<std::string> schema(const std::vector<Elemento>& elementi)
{
    // Reduces a document to short strings so that a whole sequence can be compared at once and a
    // mismatch prints readably. Styles and cell texts are not in it and need checks of their own.
    std::vector<std::string> out;
    for (const Elemento& e : elementi)
        out.push_back(std::visit(
            [](const auto& x) -> std::string {
                using E = std::decay_t<decltype(x)>;
                // The branch is chosen at compile time for each alternative of the variant.
                // Heights are cut to whole points, table rows include the heading (three contacts
                // give "T 4x..."), and whatever matches no branch is reported as "B".
                if constexpr (std::is_same_v<E, Spaziatore>)
                    return "S" + std::to_string(int(x.altezza));
                else if constexpr (std::is_same_v<E, Paragrafo>)
                    return "P " + s(x.testo);
                else if constexpr (std::is_same_v<E, Tabella>)
                    return "T " + std::to_string(x.righe.size()) + "x" + std::to_string(x.larghezze.size());
                else if constexpr (std::is_same_v<E, Disegno>)
                    return "D";
                else
                    return "B";
            },
            e));
    return out;
}

// Returns copies of the shapes of one type in drawing order; the tests index the results by that
// order.
template <class T>
std::vector<T> di_tipo(const std::vector<Forma>& forme)
{
    std::vector<T> out;
    for (const Forma& f : forme)
        if (const auto* x = std::get_if<T>(&f))
            out.push_back(*x);
    return out;
}

template <class T>
const T& elemento(const Documento& d, std::size_t i)
{
    // A wrong index or another element type throws here and fails the test instead of reading a
    // wrong object. The reference points into d, so the document must outlive it.
    return std::get<T>(d.elementi.at(i));
}

double somma(const std::vector<double>& w)
{
    // The start value 0.0 makes the sum a double; with a plain 0 each partial sum would be cut to
    // an integer.
    return std::accumulate(w.begin(), w.end(), 0.0);
}

QList<ColonnaPdf> colonne_predefinite()
{
    const AspettoReport a;
    return colonne_scelte(a);
}

// Contacts in n rows over four countries (one of them unknown to the continent table),
// three bands and seven modes, so that the mode pie needs "Altri".
QsoList contatti(int n)
{
    // The names include & and <X> so that these contacts also exercise the escaping in each table
    // they reach.
    const char* const paesi[] = {"Italy", "Trinidad & Tobago", "Japan", "Atlantis <X>"};
    const char* const bande[] = {"20m", "40m", "10m"};
    const char* const modi[] = {"SSB", "CW", "FT8", "FT4", "RTTY", "PSK31", "JT65"};
    QsoList out;
    // Every field follows from i through a remainder, so counts can be worked out by hand. Contact
    // 5 is qa0005xy on 10m (5 % 3 = 2) in PSK31 (5 % 7 = 5) from Trinidad & Tobago (5 % 4 = 1),
    // confirmed because 5 is odd.
    for (int i = 0; i < n; ++i)
        out << make_qso({{"call", QStringLiteral("qa%1xy").arg(i, 4, 10, QLatin1Char('0'))},
                         {"qso_date", QStringLiteral("20240315")},
                         {"time_on", QStringLiteral("093015")},
                         {"band", QString::fromLatin1(bande[i % 3])},
                         {"mode", QString::fromLatin1(modi[i % 7])},
                         {"rst_sent", QStringLiteral("59")},
                         {"rst_rcvd", QStringLiteral("57")},
                         {"gridsquare", QStringLiteral("jn45ol")},
                         {"country", QString::fromLatin1(paesi[i % 4])},
                         {"lotw_qsl_rcvd", i % 2 ? QStringLiteral("Y") : QStringLiteral("N")}});
    return out;
}

ContenutoRegistro contenuto(const QsoList& qsos)
{
    ContenutoRegistro c;
    c.contatti = qsos;
    // The statistics are computed from the same list. A test that replaces contatti afterwards has
    // to compute them again, or cover and table would disagree.
    c.statistiche = calcola_statistiche(qsos);
    c.colonne = colonne_predefinite();
    // Equal to the number of contacts, which means an unfiltered log, so the cover shows no filter
    // note unless a test raises it.
    c.dimensione_log = int(qsos.size());
    return c;
}

} // namespace

// --- cells ---

TEST(CelleRegistro, EveryTagInPlainAndPdfForm)
{
    // The tags and the bracket stay open here; each case below appends its text and closes them.
    const QString blu = QStringLiteral("<font color='#2B6CB0'><b>(");
    const QString v = QStringLiteral("<font color='green'><b>V</b></font>");
    const QString trattino = QStringLiteral("<font color='gray'>-</font>");
    // Holds one record with both expected forms: piano for plain text, pdf for markup with escapes
    // and colours.
    struct Caso {
        const char* tag;
        Qso qso;
        QString piano;
        QString pdf;
    };
    // Values are cut before they are escaped: "2024&315" becomes 15/&3/2024 and only then gets its
    // &amp;, so an entity is not split. Dates and times too short to cut pass unchanged. In the
    // confirmation cases a filled status field outranks the date: N with a date stays "-", while a
    // date alone counts unless it is all zeros. The submode is dropped when blank or equal to the
    // mode apart from case.
    const Caso casi[] = {
        {"QSO_DATE", {{"qso_date", "20240315"}}, "15/03/2024", "15/03/2024"},
        {"QSO_DATE", {{"qso_date", "202403"}}, "202403", "202403"},
        {"QSO_DATE", {{"qso_date", "2024&315"}}, "15/&3/2024", "15/&amp;3/2024"},
        {"TIME_ON", {{"time_on", "093015"}}, "09:30", "09:30"},
        {"TIME_ON", {{"time_on", "0930"}}, "09:30", "09:30"},
        {"TIME_ON", {{"time_on", "930"}}, "930", "930"},
        {"NAME", {{"name", "Bartholomew-Alexander"}}, "Bartholomew-Ale", "Bartholomew-Ale"},
        // 15 characters, the last one outside the 16-bit range: never cut in half.
        {"NAME", {{"name", "ABCDEFGHIJKLMN\U0001F600XYZ"}}, "ABCDEFGHIJKLMN\U0001F600", "ABCDEFGHIJKLMN\U0001F600"},
        {"NAME", {{"name", "A&B"}}, "A&B", "A&amp;B"},
        {"CALL", {{"call", "k1<x>"}}, "K1<X>", "K1&lt;X&gt;"},
        {"call", {{"call", "qa8clb"}}, "QA8CLB", "QA8CLB"},
        {"GRIDSQUARE", {{"gridsquare", "jn45ol"}}, "JN45OL", "JN45OL"},
        {"BAND", {{"band", "20m"}}, "20M", "20M"},
        {"BAND", {{"band", "13cm"}, {"sat_name", " qo-100 "}}, "13CM (QO-100)", "13CM<br/>" + blu + "QO-100)</b></font>"},
        {"FREQ", {{"freq", "2400.1"}, {"sat_name", "A&B"}}, "2400.1 (A&B)", "2400.1<br/>" + blu + "A&amp;B)</b></font>"},
        {"MODE", {{"mode", "ssb"}, {"submode", "usb"}}, "SSB (USB)", "SSB " + blu + "USB)</b></font>"},
        {"MODE", {{"mode", "FT8"}, {"submode", "ft8"}}, "FT8", "FT8"},
        {"MODE", {{"mode", "mfsk"}, {"submode", "  "}}, "MFSK", "MFSK"},
        {"COUNTRY", {{"country", "United States"}, {"state", "ca"}}, "USA (CA)", "USA (CA)"},
        {"COUNTRY", {{"country", "usa"}}, "USA", "USA"},
        {"COUNTRY", {{"country", "United States of America"}, {"state", " <ny "}}, "USA (<NY)", "USA (&lt;NY)"},
        {"COUNTRY", {{"country", " United States"}, {"state", "ca"}}, " UNITED STATES", " UNITED STATES"},
        {"COUNTRY", {{"country", "Trinidad & Tobago"}}, "TRINIDAD & TOBAGO", "TRINIDAD &amp; TOBAGO"},
        {"LOTW_QSL_RCVD", {{"lotw_qsl_rcvd", " y "}}, "Y", v},
        {"LOTW_QSL_RCVD", {{"lotw_qsl_rcvd", "V"}}, "-", trattino},
        {"LOTW_QSL_RCVD", {{"lotw_qslrdate", "20240101"}}, "Y", v},
        {"LOTW_QSL_RCVD", {{"lotw_qslrdate", "00000000"}}, "-", trattino},
        {"LOTW_QSL_RCVD", {{"lotw_qsl_rcvd", "N"}, {"lotw_qslrdate", "20240101"}}, "-", trattino},
        {"EQSL_QSL_RCVD", {{"eqsl_qsl_rcvd", "Y"}}, "Y", v},
        {"EQSL_QSL_RCVD", {{"eqsl_qsl_rcvd", "V"}, {"lotw_qsl_rcvd", "Y"}}, "-", trattino},
        {"EQSL_QSL_RCVD", {{"eqsl_qslrdate", "20240101"}}, "Y", v},
        {"RST_SENT", {{"rst_sent", "5&9 "}}, "5&9 ", "5&amp;9 "},
        {"RST_RCVD", {}, "", ""},
    };
    for (const Caso& k : casi) {
        const QString tag = QString::fromLatin1(k.tag);
        SCOPED_TRACE(k.tag + (" " + ludrano::test::campi(k.qso).join(u' ').toStdString()));
        EXPECT_EQ(_formatta_valore(tag, k.qso, false), k.piano);
        const QString pdf = _formatta_valore(tag, k.qso, true);
        EXPECT_EQ(pdf, k.pdf);
        // Whatever the record holds, the PDF form must be readable markup, as one bad cell would
        // stop the whole document.
        EXPECT_NO_THROW(analizza_markup(pdf));
    }
}

TEST(CelleRegistro, CountryWithStateKeepsTheRecordsCase)
{
    // Unlike the COUNTRY cell, this function trims the name before comparing it and does not turn
    // it to capitals: " united states " is recognised here, while the cell leaves " UNITED STATES"
    // as it is. The state is trimmed and capitalised in both.
    const std::pair<Qso, QString> casi[] = {
        {{{"country", "  Italy "}}, "Italy"},
        {{{"country", " united states "}, {"state", " ca"}}, "USA (CA)"},
        {{{"country", "United States Of America"}}, "USA"},
        {{{"country", "USA"}, {"state", "tx"}}, "USA (TX)"},
        {{}, ""},
    };
    for (const auto& [qso, atteso] : casi)
        EXPECT_EQ(_country_con_stato(qso), atteso) << ludrano::test::campi(qso).join(u' ').toStdString();
}

// --- widths and pages ---

TEST(Registro, TableWidthsAreWidenedToThePageOnlyWhenNarrower)
{
    // The columns differ in width alone, since tag and title play no part in these checks.
    const auto colonne = [](std::initializer_list<int> w) {
        QList<ColonnaPdf> out;
        for (int x : w)
            out << ColonnaPdf{QStringLiteral("CALL"), QStringLiteral("Callsign"), x};
        return out;
    };
    // The widths add up to 600, so each is multiplied by 792 / 600 = 1.32: 100 becomes 132.
    EXPECT_EQ(larghezze_tabella(colonne({100, 200, 300}), 792), (std::vector<double>{132, 264, 396}));
    // A sum of 800 is already wider than the page and is not squeezed. The next line tests the
    // exact fit of 792, which stays as it is.
    EXPECT_EQ(larghezze_tabella(colonne({300, 500}), 792), (std::vector<double>{300, 500}));
    EXPECT_EQ(larghezze_tabella(colonne({392, 400}), 792), (std::vector<double>{392, 400}));
    // A sum of zero has no scale factor; the widths must stay zero instead of becoming the result
    // of a division by zero.
    EXPECT_EQ(larghezze_tabella(colonne({0, 0}), 792), (std::vector<double>{0, 0}));
    EXPECT_TRUE(larghezze_tabella({}, 792).empty());

    const QList<ColonnaPdf> scelte = colonne_predefinite();
    // Fatal on a mismatch, because w[0] and w[2] are read below.
    ASSERT_EQ(scelte.size(), 11);
    // The target width depends on the format: 792 of 842 points on A4, 756 of 792 on US Letter.
    for (const auto& [formato, obiettivo] : {std::pair{"A4", 792.0}, std::pair{"US Letter", 756.0}}) {
        const std::vector<double> w = larghezze_tabella(scelte, larghezza_utile(QString::fromLatin1(formato)));
        EXPECT_NEAR(somma(w), obiettivo, 1e-9) << formato;
        EXPECT_NEAR(w[0] / w[2], 65.0 / 80.0, 1e-12) << formato; // proportions kept
    }
    EXPECT_EQ(pagina_registro(QStringLiteral("US Letter")), LETTER_ORIZZONTALE);
    EXPECT_EQ(pagina_registro(QStringLiteral("A4")), A4_ORIZZONTALE);
    // An unknown format name falls back to A4 and is not an error.
    EXPECT_EQ(pagina_registro(QStringLiteral("A5")), A4_ORIZZONTALE);
}

// --- pies and the chart block ---

TEST(Registro, PieSlicesAreTheFiveLargestThenAltri)
{
    const ColoriRegistro colori;
    // Keys go in exactly as listed. The order matters, because it decides between equal counts.
    const auto mappa = [](std::initializer_list<std::pair<const char*, int>> voci) {
        ConteggiOrdinati m;
        for (const auto& [k, n] : voci)
            m[QString::fromLatin1(k)] = n;
        return m;
    };
    // Joins each slice as name=count:percentage, so one string comparison covers order, counts and
    // shares.
    const auto nomi = [](const std::vector<Fetta>& f) {
        QStringList out;
        for (const Fetta& x : f)
            out << QStringLiteral("%1=%2:%3").arg(x.nome).arg(x.conteggio).arg(x.percentuale);
        return out.join(u' ');
    };

    // Counts 5,4,3,2,2,1,1 of 20 contacts, inserted out of count order.
    const std::vector<Fetta> f =
        fette_torta(mappa({{"G", 1}, {"A", 5}, {"D", 2}, {"B", 4}, {"E", 2}, {"C", 3}, {"F", 1}}), 20, colori);
    // A to E are the five largest. G and F, with one contact each, merge into "Altri" with 2 of
    // 20, which is 10 percent. D comes before E at the same count because it was inserted first.
    EXPECT_EQ(nomi(f), QStringLiteral("A=5:25 B=4:20 C=3:15 D=2:10 E=2:10 Altri=2:10"));
    // Colours follow a slice's rank, not its name: the first two come from the settings, the
    // others are fixed, and the sixth is the one "Altri" receives here.
    const QColor tavolozza[] = {colori.primario,          colori.secondario,        QColor(0x42, 0x99, 0xE1),
                                QColor(0x48, 0xBB, 0x78), QColor(0xED, 0x89, 0x36), QColor(0xA0, 0xAE, 0xC0)};
    // Fatal on a mismatch, as the loop below indexes the six-colour array with the same counter.
    ASSERT_EQ(f.size(), 6u);
    for (std::size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(f[i].colore, tavolozza[i]) << i;

    // A tie for fifth place: the key met first gets the slice.
    EXPECT_EQ(nomi(fette_torta(mappa({{"P", 1}, {"A", 5}, {"Q", 1}, {"B", 4}, {"C", 3}, {"D", 2}}), 16, colori)),
              QStringLiteral("A=5:31.25 B=4:25 C=3:18.75 D=2:12.5 P=1:6.25 Altri=1:6.25"));
    // One mode only; and percentages of all contacts, so a mode pie may add up under 100 %.
    EXPECT_EQ(nomi(fette_torta(mappa({{"FT8", 10}}), 10, colori)), QStringLiteral("FT8=10:100"));
    // The contact without a mode lowers the percentage but gets no slice of its own and no
    // "Altri".
    EXPECT_EQ(nomi(fette_torta(mappa({{"SSB", 3}}), 4, colori)), QStringLiteral("SSB=3:75"));
    // With a total of zero the share is reported as 0 and the slice itself is kept.
    EXPECT_EQ(nomi(fette_torta(mappa({{"SSB", 3}}), 0, colori)), QStringLiteral("SSB=3:0"));
    EXPECT_TRUE(fette_torta({}, 10, colori).empty());
}

TEST(Registro, PieDrawsClockwiseFromTheTopWithLabelsOutsideAndALegend)
{
    const ColoriRegistro colori;
    ConteggiOrdinati m;
    m[QStringLiteral("SSB")] = 3;
    m[QStringLiteral("CW")] = 1;
    // Four of the five contacts have a mode. Using 5 as the total keeps two things apart: the
    // sectors share the full circle by the 4 counted ones, while labels and legend give
    // percentages of all 5.
    const GraficoTorta g = crea_grafico_torta(m, 5, 10, 260, 75, colori);

    const auto settori = di_tipo<FormaSettore>(g.torta);
    ASSERT_EQ(settori.size(), 2u);
    // The position given is the lower left corner of the pie's square, so the centre is (10 + 75,
    // 260 + 75).
    EXPECT_EQ(settori[0].centro, QPointF(85, 335));
    EXPECT_DOUBLE_EQ(settori[0].inizio, 90);
    // SSB has 3 of the 4 counted modes, so 3/4 of 360 degrees; the minus sign means clockwise. The
    // next sector starts where this one ends, at 90 - 270 = -180.
    EXPECT_DOUBLE_EQ(settori[0].ampiezza, -270);
    EXPECT_DOUBLE_EQ(settori[1].inizio, -180);
    EXPECT_DOUBLE_EQ(settori[1].ampiezza, -90);
    for (const FormaSettore& x : settori) {
        EXPECT_EQ(x.raggio, 75);
        EXPECT_EQ(x.tratto.colore, QColor(Qt::white));
        EXPECT_EQ(x.tratto.spessore, 0.5);
    }
    EXPECT_EQ(settori[0].riempimento, colori.primario);
    EXPECT_EQ(settori[1].riempimento, colori.secondario);

    // Labels: percentages of the 5 contacts, just outside the rim, on the slice's side.
    const auto etichette = di_tipo<FormaTesto>(g.torta);
    ASSERT_EQ(etichette.size(), 2u);
    // 3 of 5 contacts is 60%, although the slice covers three quarters of the disc.
    EXPECT_EQ(etichette[0].testo, QStringLiteral("60%"));
    EXPECT_EQ(etichette[1].testo, QStringLiteral("20%"));
    for (const FormaTesto& t : etichette) {
        EXPECT_EQ(t.font, QStringLiteral("Helvetica-Bold"));
        EXPECT_EQ(t.corpo, 9);
        // The distance from the pie's centre must exceed the radius of 75, so the label does not
        // touch the slices, and stay below 95, so it still clearly belongs to its slice.
        const double d = std::hypot(t.punto.x() - 85, t.punto.y() - 335);
        EXPECT_GT(d, 75);
        EXPECT_LT(d, 95);
    }
    // The large slice's middle lies at -45 degrees (lower right), the small one's at 135 (upper left).
    EXPECT_GT(etichette[0].punto.x(), 85);
    EXPECT_LT(etichette[0].punto.y(), 335);
    // A label on the right is anchored at its left end and one on the left at its right end, so
    // both grow away from the disc whatever their length.
    EXPECT_EQ(etichette[0].ancora, Allineamento::Sinistra);
    EXPECT_LT(etichette[1].punto.x(), 85);
    EXPECT_GT(etichette[1].punto.y(), 335);
    EXPECT_EQ(etichette[1].ancora, Allineamento::Destra);

    // Legend from (x + 2r + 35, y + 2r - 10): swatch 10 x 6, text 8 pt to its right, 14 pt apart.
    const auto campioni = di_tipo<FormaRettangolo>(g.legenda);
    const auto voci = di_tipo<FormaTesto>(g.legenda);
    ASSERT_EQ(campioni.size(), 2u);
    ASSERT_EQ(voci.size(), 2u);
    // The legend begins at (10 + 150 + 35, 260 + 150 - 10) = (195, 400). That is the top edge of
    // the first swatch, whose 6 points of height reach down to 394. The vertical axis points up,
    // so the next entry has a smaller y.
    EXPECT_EQ(campioni[0].rettangolo, QRectF(195, 394, 10, 6));
    EXPECT_EQ(campioni[1].rettangolo, QRectF(195, 380, 10, 6));
    EXPECT_EQ(campioni[1].riempimento, colori.secondario);
    EXPECT_EQ(voci[0].testo, QStringLiteral("SSB (60.0%)"));
    EXPECT_EQ(voci[1].testo, QStringLiteral("CW (20.0%)"));
    // 195 plus the swatch's 10 points plus a gap of 8 gives 213.
    EXPECT_EQ(voci[0].punto.x(), 213);
    EXPECT_EQ(voci[0].font, QStringLiteral("Helvetica"));
    EXPECT_EQ(voci[0].corpo, 10);
}

TEST(Registro, SmallSlicesNeverPileTheirLabelsUp)
{
    // One big slice and a run of tiny ones, as a real log's bands give: their middles lie a
    // few degrees apart at the top of the pie.
    ConteggiOrdinati m;
    // Adds up to 2113. The fifth largest band has 9 contacts, or 0.43 percent, and the three
    // smallest together also make 9, so two slices would be rounded to "0%".
    int totale = 0;
    for (const auto& [nome, n] : {std::pair{"20M", 2000}, {"40M", 45}, {"15M", 30}, {"10M", 20}, {"80M", 9},
                                  {"6M", 4}, {"2M", 3}, {"30M", 2}}) {
        m[QString::fromLatin1(nome)] = n;
        totale += n;
    }
    const GraficoTorta g = crea_grafico_torta(m, totale, 10, 260, 75, ColoriRegistro{});
    const auto etichette = di_tipo<FormaTesto>(g.torta);
    ASSERT_FALSE(etichette.empty());
    std::vector<QRectF> riquadri;
    for (const FormaTesto& t : etichette) {
        // A share that rounds to zero gets no label at the pie; the legend still lists it.
        EXPECT_NE(t.testo, QStringLiteral("0%"));
        // The width is an estimate of half the font size per character: "95%" counts as 13.5
        // points. The left edge then follows from the anchor, since punto marks the start, the end
        // or the middle of the text.
        const double w = 9 * 0.5 * t.testo.size();
        const double x = t.ancora == Allineamento::Sinistra ? t.punto.x()
                         : t.ancora == Allineamento::Destra ? t.punto.x() - w
                                                            : t.punto.x() - w / 2;
        // The box runs from 2 points below the baseline to 7 above it, about the height of the
        // digits.
        riquadri.emplace_back(x, t.punto.y() - 2, w, 9);
    }
    // j starts after i, so each pair is compared once and no box with itself.
    for (std::size_t i = 0; i < riquadri.size(); ++i)
        for (std::size_t j = i + 1; j < riquadri.size(); ++j)
            EXPECT_FALSE(riquadri[i].intersects(riquadri[j])) << etichette[i].testo.toStdString() << " over "
                                                               << etichette[j].testo.toStdString();
    // The legend still lists every slice, the five largest and "Altri".
    EXPECT_EQ(di_tipo<FormaTesto>(g.legenda).size(), 6u);
}

TEST(Registro, NothingToShareGivesAnEmptyDiscAndNoLegend)
{
    ConteggiOrdinati uno;
    uno[QStringLiteral("20M")] = 2;
    // Three ways to have nothing to divide: no counts in a log of ten, an empty log, and a count
    // with a total of zero. All must give the same disc.
    for (const auto& [diz, totale] : {std::pair{ConteggiOrdinati{}, 10}, std::pair{ConteggiOrdinati{}, 0},
                                      std::pair{uno, 0}}) {
        const GraficoTorta g = crea_grafico_torta(diz, totale, 10, 15, 75, ColoriRegistro{});
        EXPECT_TRUE(g.legenda.empty());
        // Exactly one shape, so neither sectors nor labels are drawn under or over the disc.
        ASSERT_EQ(g.torta.size(), 1u);
        const auto* disco = std::get_if<FormaCerchio>(&g.torta[0]);
        ASSERT_NE(disco, nullptr);
        EXPECT_EQ(disco->centro, QPointF(85, 90));
        EXPECT_EQ(disco->raggio, 75);
        EXPECT_EQ(disco->riempimento, QColor(0xE2, 0xE8, 0xF0));
        EXPECT_EQ(disco->tratto.colore, QColor(Qt::white));
    }
}

TEST(Registro, ChartBlockHeadingsAndConfirmationBars)
{
    // Contacts 1, 3, 5 and 7 are confirmed, which gives the 4 of 8 expected below.
    StatisticheLog st = calcola_statistiche(contatti(8)); // LoTW Y on every other contact
    st.eqsl_confermati = 0;
    // Colours unlike the defaults show that headings and bars take them from the argument.
    ColoriRegistro colori;
    colori.primario = QColor(0x11, 0x22, 0x33);
    colori.secondario = QColor(0x44, 0x55, 0x66);
    const Disegno d = genera_grafico_statistiche(st, colori);
    EXPECT_EQ(d.larghezza, 740);
    EXPECT_EQ(d.altezza, 450);

    // Keyed by the text itself, so a text drawn twice keeps only its last position. That suits
    // headings, bar captions and legend entries, but not the labels at the pies, which can repeat.
    std::map<QString, FormaTesto> testi;
    for (const FormaTesto& t : di_tipo<FormaTesto>(d.forme))
        testi[t.testo] = t;
    const std::tuple<const char*, double, double> titoli[] = {
        {"Distribuzione per Continente", 10, 432},
        {"Distribuzione per Modo Operativo", 390, 432},
        {"Distribuzione per Banda", 10, 187},
        {"Stato Conferme Digitali", 390, 187},
    };
    for (const auto& [testo, x, y] : titoli) {
        // Checked before the lookup, because operator[] on a map would create an empty entry for a
        // missing heading.
        ASSERT_TRUE(testi.count(QString::fromUtf8(testo))) << testo;
        const FormaTesto& t = testi[QString::fromUtf8(testo)];
        EXPECT_EQ(t.punto, QPointF(x, y)) << testo;
        EXPECT_EQ(t.font, QStringLiteral("Helvetica-Bold"));
        EXPECT_EQ(t.corpo, 12);
        EXPECT_EQ(t.colore, colori.primario);
    }
    // If the caption were missing, the map would return a default shape and the position check on
    // the next line would fail.
    const FormaTesto& lotw = testi[QStringLiteral("LoTW: 4 / 8 QSO (50.0%)")];
    EXPECT_EQ(lotw.punto, QPointF(390, 135));
    EXPECT_EQ(lotw.corpo, 10);
    EXPECT_EQ(lotw.colore, QColor(0x2D, 0x37, 0x48));
    EXPECT_EQ(testi[QStringLiteral("eQSL: 0 / 8 QSO (0.0%)")].punto, QPointF(390, 75));
    // The three pies' legends: continents, modes (seven, so "Altri"), bands.
    EXPECT_TRUE(testi.count(QStringLiteral("SSB (25.0%)")));
    EXPECT_TRUE(testi.count(QStringLiteral("RTTY (12.5%)")));
    // Contacts 0 and 7 are SSB, 2 of 8. The other six modes have one contact each; CW, FT8, FT4
    // and RTTY fill the remaining slices, and PSK31 and JT65 merge into "Altri" with 2 of 8. That
    // is why PSK31 must not have an entry of its own.
    EXPECT_TRUE(testi.count(QStringLiteral("Altri (25.0%)")));
    EXPECT_FALSE(testi.count(QStringLiteral("PSK31 (12.5%)")));
    EXPECT_TRUE(testi.count(QStringLiteral("20M (37.5%)")));

    std::vector<std::pair<QRectF, QColor>> barre;
    // The bars are picked out by their left edge at 390; the legend swatches start at other
    // positions.
    for (const FormaRettangolo& r : di_tipo<FormaRettangolo>(d.forme))
        if (r.rettangolo.x() == 390)
            barre.emplace_back(r.rettangolo, r.riempimento);
    // For each service the grey track comes first and the coloured part second, as the later shape
    // covers the earlier one. Half of 250 points is 125. At 0 percent a sliver of 1 point is still
    // drawn.
    const std::vector<std::pair<QRectF, QColor>> attese = {
        {QRectF(390, 115, 250, 14), QColor(0xE2, 0xE8, 0xF0)},
        {QRectF(390, 115, 125, 14), QColor(0x48, 0xBB, 0x78)},
        {QRectF(390, 55, 250, 14), QColor(0xE2, 0xE8, 0xF0)},
        {QRectF(390, 55, 1, 14), colori.secondario},
    };
    EXPECT_EQ(barre, attese);

    // Whole points only: 1 of 3 is 83.33 pt.
    st.totale = 3;
    st.lotw_confermati = 1;
    const auto r = di_tipo<FormaRettangolo>(genera_grafico_statistiche(st, colori).forme);
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const FormaRettangolo& x) {
        return x.rettangolo == QRectF(390, 115, 83, 14);
    }));
}

// --- the DXCC page ---

TEST_F(RegistroInItaliano, DxccPageGroupsCountriesByContinentInOrder)
{
    // One country appears twice with different case and must end up in a single row. Another is
    // unknown to the continent table and has neither band nor mode, for the "Altri" group and the
    // empty cells.
    const QsoList qsos = {
        make_qso({{"country", "Italy"}, {"band", "20m"}, {"mode", "SSB"}, {"lotw_qsl_rcvd", "Y"}}),
        make_qso({{"country", "Japan"}, {"band", "15m"}, {"mode", "CW"}}),
        make_qso({{"country", "Fed. Rep. of Germany"}, {"band", "40m"}, {"mode", "FT8"}}),
        make_qso({{"country", "Atlantis <X>"}, {"eqsl_qsl_rcvd", "Y"}}),
        make_qso({{"country", "fed. rep. of germany"}, {"band", "20m"}, {"mode", "CW"}}),
        make_qso({{"country", "Trinidad & Tobago"}, {"band", "10m"}, {"mode", "FT8"}}),
    };
    ColoriRegistro colori;
    const std::vector<Elemento> e = genera_pagina_dxcc(calcola_statistiche(qsos), colori);
    // Each continent takes four elements: heading, small gap, table, larger gap. Its table has one
    // row more than the number in the heading, for the column titles. Continents without a contact
    // do not appear.
    const std::vector<std::string> atteso = {
        "P Riepilogo Entita DXCC Lavorate", "S10",
        "P ── EU (2 entità) ──",            "S4", "T 3x7", "S12",
        "P ── NA (1 entità) ──",            "S4", "T 2x7", "S12",
        "P ── AS (1 entità) ──",            "S4", "T 2x7", "S12",
        "P ── Altri (1 entità) ──",         "S4", "T 2x7", "S12",
    };
    EXPECT_EQ(schema(e), atteso);

    const QString v = marca_conferma_pdf(true), trattino = marca_conferma_pdf(false);
    // The first group starts at element 2 and each takes four, so the tables lie at 4, 8, 12 and
    // 16.
    const Tabella& eu = std::get<Tabella>(e[4]);
    EXPECT_EQ(eu.righe[0], (QStringList{"Country / DXCC", "Cont.", "QSO", "Bande", "Modi", "LoTW", "eQSL"}));
    // Both contacts are summed in one row under the capitalised name. The modes are listed as CW,
    // FT8 although FT8 comes first in the records.
    EXPECT_EQ(eu.righe[1], (QStringList{"FED. REP. OF GERMANY", "EU", "2", "40M, 20M", "CW, FT8", trattino, trattino}));
    EXPECT_EQ(eu.righe[2], (QStringList{"ITALY", "EU", "1", "20M", "SSB", v, trattino}));
    EXPECT_EQ(std::get<Tabella>(e[8]).righe[1][0], QStringLiteral("TRINIDAD &amp; TOBAGO"));
    // A contact without band or mode leaves those cells empty, and the name is escaped because
    // cells are markup.
    EXPECT_EQ(std::get<Tabella>(e[16]).righe[1],
              (QStringList{"ATLANTIS &lt;X&gt;", "Altri", "1", "", "", trattino, v}));

    EXPECT_EQ(eu.larghezze, (std::vector<double>{200, 40, 40, 120, 120, 40, 40}));
    EXPECT_EQ(eu.righe_intestazione, 1);
    // The country names in the first column are set to the left, while the last column with its
    // confirmation mark is centred.
    EXPECT_EQ(eu.allineamento_colonne.front(), Allineamento::Sinistra);
    EXPECT_EQ(eu.allineamento_colonne.back(), Allineamento::Centro);
    EXPECT_EQ(eu.sfondo_intestazione, colori.primario);
    EXPECT_EQ(eu.sfondi_righe, (std::vector<QColor>{QColor(), colori.riga_pari}));
    EXPECT_EQ(eu.griglia.spessore, 0.4);
    EXPECT_EQ(eu.padding_alto, 4);
    EXPECT_EQ(eu.padding_basso, 4);
    EXPECT_EQ(eu.stile_celle.corpo, 8);
    const Paragrafo& sep = std::get<Paragrafo>(e[2]);
    EXPECT_EQ(sep.stile.font, QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(sep.stile.corpo, 9);
    EXPECT_EQ(sep.stile.colore, colori.secondario);
}

// --- the whole document ---

TEST_F(RegistroInItaliano, LogbookElementsInOrderWithEveryOutsideTextEscaped)
{
    // Three contacts bring the first three countries of the list, all with a known continent, so
    // no "Altri" group is expected in the sequence below.
    ContenutoRegistro c = contenuto(contatti(3));
    c.stazione = QStringLiteral("QA8CLB");
    c.dettagli = QStringLiteral("Mario & <Rossi>");
    c.sorgente = QStringLiteral("log&<1>.adi");
    // Larger than the number of contacts listed, which is what makes the cover add "[Filtro: 3/10
    // QSO]".
    c.dimensione_log = 10;
    std::vector<std::pair<double, QString>> passi;
    // The callback records each progress value with its text, so both the order and the number of
    // the reports are checked below.
    const Documento d = componi_registro(c, [&](double v, const QString& t) { passi.emplace_back(v, t); });

    EXPECT_EQ(d.pagina, A4_ORIZZONTALE);
    EXPECT_EQ(d.margini.sinistro, 25);
    EXPECT_EQ(d.margini.destro, 25);
    EXPECT_EQ(d.margini.alto, 25);
    EXPECT_EQ(d.margini.basso, 50);
    // The texts are compared as markup, so & and < from the details and the file name must appear
    // as entities. A raw "<Rossi>" would be read as a tag when the paragraph is laid out.
    const std::vector<std::string> atteso = {
        "S10",
        "P REGISTRO LOG DI STAZIONE",
        "S5",
        "P Amateur Radio Station Logbook - CALLSIGN: QA8CLB (Mario &amp; &lt;Rossi&gt;)",
        "P File sorgente: log&amp;&lt;1&gt;.adi [Filtro: 3/10 QSO]",
        "S20",
        "P QA8CLB",
        "S25",
        "P Statistiche Generali del Log",
        "T 2x4",
        "S15",
        "D",
        "B",
        "P Riepilogo Entita DXCC Lavorate",
        "S10",
        "P ── EU (1 entità) ──", "S4", "T 2x7", "S12",
        "P ── NA (1 entità) ──", "S4", "T 2x7", "S12",
        "P ── AS (1 entità) ──", "S4", "T 2x7", "S12",
        "B",
        "P LOG DI STAZIONE - QA8CLB",
        "S10",
        "T 4x11",
    };
    EXPECT_EQ(schema(d.elementi), atteso);
    EXPECT_EQ(passi, (std::vector<std::pair<double, QString>>{{0.10, "Preparazione copertina..."},
                                                               {0.45, "Costruzione tabella QSO..."}}));

    // Styles of the cover.
    const Paragrafo& titolo = elemento<Paragrafo>(d, 1);
    EXPECT_EQ(titolo.stile.font, QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(titolo.stile.corpo, 26);
    EXPECT_EQ(titolo.stile.interlinea, 32);
    EXPECT_EQ(titolo.stile.allineamento, Allineamento::Centro);
    EXPECT_EQ(elemento<Paragrafo>(d, 3).stile.colore, QColor(0x4A, 0x55, 0x68));
    // The big callsign is the primary colour made almost transparent. rgb() leaves the alpha out,
    // so hue and opacity are checked separately.
    const QColor velato = elemento<Paragrafo>(d, 6).stile.colore;
    EXPECT_EQ(velato.rgb(), c.colori.primario.rgb());
    // The tolerance allows for alpha being stored in steps: 18 of 255 is 0.0706.
    EXPECT_NEAR(velato.alphaF(), 0.07, 0.005);
    EXPECT_EQ(elemento<Paragrafo>(d, 6).stile.corpo, 80);
    EXPECT_EQ(elemento<Paragrafo>(d, 8).stile.spazio_dopo, 8);
    EXPECT_EQ(elemento<Paragrafo>(d, 8).stile.colore, c.colori.secondario);

    const Tabella& stat = elemento<Tabella>(d, 9);
    EXPECT_EQ(stat.righe[0], (QStringList{"QSO Totali", "DXCC Unici", "Bande Utilizzate", "Modi Distinti"}));
    // All four figures are 3 because each of the three contacts has its own country, band and
    // mode.
    EXPECT_EQ(stat.righe[1], (QStringList{"3", "3", "3", "3"}));
    EXPECT_EQ(stat.larghezze, (std::vector<double>{150, 150, 150, 150}));
    EXPECT_EQ(stat.stile_celle.corpo, 18);
    // A single entry here, where the other tables have two: the figures' row is tinted and there
    // is nothing to alternate.
    EXPECT_EQ(stat.sfondi_righe, (std::vector<QColor>{c.colori.riga_pari}));
    EXPECT_EQ(stat.griglia.colore, QColor(0xCB, 0xD5, 0xE0));
    EXPECT_EQ(stat.griglia.spessore, 1);
    EXPECT_EQ(stat.padding_alto, 5);
    EXPECT_EQ(stat.padding_basso, 5);

    // The QSO table: titles, one row per contact in list order, widened, striped.
    const Tabella& qso = std::get<Tabella>(d.elementi.back());
    EXPECT_EQ(qso.righe[0], (QStringList{"Data", "UTC", "Callsign", "Banda", "Mode", "RST TX", "RST RX", "Locator",
                                         "Country", "LoTW", "eQSL"}));
    // Contact 0 carries N for LoTW and no eQSL field at all; both show the same unconfirmed mark.
    // Call and locator come out in capitals though the record has them in small letters.
    EXPECT_EQ(qso.righe[1], (QStringList{"15/03/2024", "09:30", "QA0000XY", "20M", "SSB", "59", "57", "JN45OL",
                                         "ITALY", marca_conferma_pdf(false), marca_conferma_pdf(false)}));
    EXPECT_EQ(qso.righe[2][2], QStringLiteral("QA0001XY"));
    EXPECT_EQ(qso.righe[2][8], QStringLiteral("TRINIDAD &amp; TOBAGO"));
    EXPECT_EQ(qso.righe[3][8], QStringLiteral("JAPAN"));
    // Compared with a tolerance, because the widths are scaled as floating-point numbers and their
    // sum need not be exact.
    EXPECT_NEAR(somma(qso.larghezze), 792, 1e-9);
    EXPECT_EQ(qso.righe_intestazione, 1);
    EXPECT_EQ(qso.sfondo_intestazione, c.colori.primario);
    EXPECT_EQ(qso.stile_intestazione.colore, QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(qso.sfondi_righe, (std::vector<QColor>{QColor(), c.colori.riga_pari}));
    EXPECT_EQ(qso.griglia.colore, QColor(0xD3, 0xD3, 0xD3));
    EXPECT_EQ(qso.griglia.spessore, 0.5);
    EXPECT_EQ(qso.padding_alto, 6);
    EXPECT_EQ(qso.padding_basso_ultima_riga, std::optional<double>(6));
    EXPECT_EQ(qso.stile_celle.font, QStringLiteral("Helvetica"));
    EXPECT_EQ(qso.stile_celle.corpo, 7);
    EXPECT_EQ(qso.stile_celle.interlinea, 9);
}

TEST_F(RegistroInItaliano, CoverAndHeadingVariants)
{
    // Each case starts from the same content and changes it through imposta. An empty inizio means
    // that the cover's paragraphs are not checked in that case.
    struct Caso {
        const char* nome;
        std::function<void(ContenutoRegistro&)> imposta;
        std::vector<std::string> inizio; // paragraphs of the cover, in order
        std::string intestazione;        // the QSO table's heading
        bool dxcc;
    };
    const Caso casi[] = {
        {"nothing set",
         [](ContenutoRegistro&) {},
         {"P REGISTRO LOG DI STAZIONE", "P Amateur Radio Station Logbook", "P File sorgente: Log corrente",
          "P RADIO LOG"},
         "P LOG DI STAZIONE",
         true},
        {"callsign, details, file open, custom title",
         [](ContenutoRegistro& c) {
             // The custom title takes the place of the callsign as the cover's large text, while
             // the subtitle and the QSO table's heading still show the callsign.
             c.dettagli = QStringLiteral("JN45");
             c.sorgente = QStringLiteral("mio.adi");
             c.titolo_custom = QStringLiteral("A&B");
             c.stazione = QStringLiteral("QA8CLB");
         },
         {"P REGISTRO LOG DI STAZIONE", "P Amateur Radio Station Logbook - CALLSIGN: QA8CLB (JN45)",
          "P File sorgente: mio.adi", "P A&amp;B"},
         "P LOG DI STAZIONE - QA8CLB",
         true},
        {"no DXCC page asked", [](ContenutoRegistro& c) { c.dxcc_page = false; }, {}, "P LOG DI STAZIONE", false},
        {"no contact has a country",
         [](ContenutoRegistro& c) {
             // dxcc_page is left as it was: the page must be dropped because no country was
             // counted. The statistics are computed again so that they match the replaced list.
             c.contatti = {make_qso({{"call", "K1ABC"}})};
             c.statistiche = calcola_statistiche(c.contatti);
             c.dimensione_log = 1;
         },
         {},
         "P LOG DI STAZIONE",
         false},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        // Built anew for each case, so no change carries over to the next one.
        ContenutoRegistro c = contenuto(contatti(4));
        k.imposta(c);
        const std::vector<std::string> e = schema(componi_registro(c).elementi);
        std::vector<std::string> paragrafi;
        // The first eight elements are the cover's four paragraphs and the spacers between them.
        // The ninth is the statistics heading, the same in all cases and left out here.
        for (std::size_t i = 0; i < 8; ++i)
            if (e[i].starts_with("P "))
                paragrafi.push_back(e[i]);
        // The braces keep the macro's hidden if and else apart from this condition.
        if (!k.inizio.empty()) {
            EXPECT_EQ(paragrafi, k.inizio);
        }
        // The document ends with heading, spacer and table, so the heading is third from the end
        // with or without the DXCC page.
        EXPECT_EQ(e[e.size() - 3], k.intestazione);
        // One break precedes the QSO table; the DXCC page adds one before itself.
        EXPECT_EQ(std::count(e.begin(), e.end(), "B"), k.dxcc ? 2 : 1);
        EXPECT_EQ(std::count(e.begin(), e.end(), "P Riepilogo Entita DXCC Lavorate"), k.dxcc ? 1 : 0);
    }
}

TEST_F(RegistroInItaliano, UsLetterAndCellFontSize)
{
    ContenutoRegistro c = contenuto(contatti(2));
    c.formato = QStringLiteral("US Letter");
    c.font_size = 9;
    // The default settings passed through the conversion must give a usable set of colours as
    // well.
    c.colori = ColoriRegistro::da(AspettoReport::colori_pdf_predefiniti());
    const Documento d = componi_registro(c);
    EXPECT_EQ(d.pagina, LETTER_ORIZZONTALE);
    const Tabella& qso = std::get<Tabella>(d.elementi.back());
    EXPECT_NEAR(somma(qso.larghezze), 756, 1e-9);
    EXPECT_EQ(qso.stile_celle.corpo, 9);
    // The line height follows the font size with 2 points added: 9 gives 11, as the default 7
    // gives 9.
    EXPECT_EQ(qso.stile_celle.interlinea, 11);
}

TEST(Registro, ColoursFromTheSettingsKeepDefaultsForUnusableEntries)
{
    MappaColori m;
    m[QStringLiteral("primario")] = QStringLiteral("#112233");
    // QColor itself knows the name "blue", so the expected default shows that names are refused
    // and the #rrggbb form is what counts. The third colour is not in the map at all and keeps its
    // default too.
    m[QStringLiteral("secondario")] = QStringLiteral("blue");
    const ColoriRegistro c = ColoriRegistro::da(m);
    EXPECT_EQ(c.primario, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(c.secondario, QColor(0x2B, 0x6C, 0xB0));
    EXPECT_EQ(c.riga_pari, QColor(0xF7, 0xFA, 0xFC));
}

// --- real logbooks ---

namespace {

class RegistroScritto : public RegistroInItaliano {
protected:
    void SetUp() override
    {
        // The base runs first, so the old language is stored before a possible skip. TearDown runs
        // after a skip too and would otherwise restore an empty language.
        RegistroInItaliano::SetUp();
        if (!ludrano::test::poppler_presente())
            GTEST_SKIP() << "poppler-utils is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    // Writes the logbook as the generation does and returns its path.
    QString scrivi(const ContenutoRegistro& c, const char* nome)
    {
        const QString pdf = dir.filePath(QString::fromLatin1(nome));
        const Documento d = componi_registro(c);
        ElegantNumberedCanvas canvas(pdf, d.pagina);
        // Station, details and colour are given to the canvas separately, because footer and
        // watermark are drawn there and are not elements of the document.
        canvas.stazione_call = c.stazione;
        canvas.dettagli_op = c.dettagli;
        canvas.colore_primario = c.colori.primario.name().toUpper();
        scrivi_pdf(d, canvas);
        return pdf;
    }
    static QString pagina(const QString& pdf, int n) { return ludrano::test::testo_pdf(pdf, n); }
    static int pagine(const QString& pdf) { return ludrano::test::info_pdf(pdf, "Pages").toInt(); }
    // The colour at a point of a page, in points from its top-left corner (rendered at 20 dpi).
    QColor colore_a(const QString& pdf, int n, QPointF punto)
    {
        const QImage img = ludrano::test::immagine_pdf(pdf, n, dir.filePath(QStringLiteral("pagina.png")));
        // A function that returns a value cannot use the fatal ASSERT macros. With a null image
        // pixelColor returns an invalid colour, and the test goes on with the failure recorded.
        EXPECT_FALSE(img.isNull());
        // Points become pixels by 20 / 72, cut to whole numbers: (110, 140) is pixel (30, 38).
        return img.pixelColor(int(punto.x() * 20 / 72), int(punto.y() * 20 / 72));
    }

    QTemporaryDir dir;
};

// The continent pie's centre on page 2: the drawing opens the page at the top margin.
constexpr QPointF kCentroTortaContinenti{25 + 85, 25 + 450 - 335};

} // namespace

TEST_F(RegistroScritto, CoverChartsAndTableOnTheirPages)
{
    ContenutoRegistro c = contenuto(contatti(150));
    c.stazione = QStringLiteral("QA8CLB");
    c.dettagli = QStringLiteral("Mario & <Rossi>");
    c.sorgente = QStringLiteral("log.adi");
    // Without the DXCC page the order is cover, charts, table, so the table must open page 3.
    c.dxcc_page = false;
    const QString pdf = scrivi(c, "registro.pdf");

    const int n = pagine(pdf);
    EXPECT_GE(n, 5);
    EXPECT_TRUE(ludrano::test::info_pdf(pdf, "Page size").startsWith(u"842 x 595"));

    const QString p1 = pagina(pdf, 1);
    for (const char* t : {"REGISTRO LOG DI STAZIONE", "CALLSIGN: QA8CLB (Mario & <Rossi>)", "File sorgente: log.adi",
                          "Statistiche Generali del Log", "QSO Totali", "150"})
        EXPECT_TRUE(p1.contains(QString::fromUtf8(t))) << t;
    // The cover has no footer, and the page break after it keeps the chart headings off this page.
    EXPECT_FALSE(p1.contains(u"Pagina"));
    EXPECT_FALSE(p1.contains(u"Distribuzione"));

    const QString p2 = pagina(pdf, 2);
    for (const char* t : {"Distribuzione per Continente", "Distribuzione per Modo Operativo", "Distribuzione per Banda",
                          "Stato Conferme Digitali", "LoTW: 75 / 150 QSO (50.0%)", "Altri (",
                          "Stazione: QA8CLB - Mario & <Rossi>"})
        EXPECT_TRUE(p2.contains(QString::fromUtf8(t))) << t;
    EXPECT_TRUE(p2.contains(QStringLiteral("Pagina 2 di %1").arg(n)));
    // Neither the cover's title nor the table's heading, both of which contain these words, may
    // slip onto the chart page.
    EXPECT_FALSE(p2.contains(u"LOG DI STAZIONE"));
    // The sample lies 25 points right of and above the centre, about 35 of the radius's 75. The
    // four country groups have 37 or 38 contacts each, so the first slice spans about 90 degrees
    // clockwise from the top and this direction runs through its middle. The centre itself is
    // avoided because the slices' white outlines meet there.
    const QColor fetta = colore_a(pdf, 2, kCentroTortaContinenti + QPointF(25, -25));
    EXPECT_NE(fetta, QColor(Qt::white));

    const QString p3 = pagina(pdf, 3);
    EXPECT_TRUE(p3.contains(u"LOG DI STAZIONE - QA8CLB"));
    for (const char* h : {"Data", "UTC", "Callsign", "Banda", "Mode", "RST TX", "RST RX", "Locator", "Country", "LoTW",
                          "eQSL"})
        EXPECT_TRUE(p3.contains(QString::fromLatin1(h))) << h;
    EXPECT_TRUE(p3.contains(u"QA0000XY"));
    EXPECT_TRUE(p3.contains(u"TRINIDAD & TOBAGO"));
    // Escaped in the cell, yet printed with the plain characters: the entities must not show up on
    // paper.
    EXPECT_TRUE(p3.contains(u"ATLANTIS <X>"));
    EXPECT_TRUE(p3.contains(u"15/03/2024"));
    // The header repeats on the table's last page, which ends with the last contact.
    const QString ultima = pagina(pdf, n);
    EXPECT_TRUE(ultima.contains(u"Callsign"));
    // Contacts count from 0, so the last of 150 is QA0149XY.
    EXPECT_TRUE(ultima.contains(u"QA0149XY"));
}

TEST_F(RegistroScritto, DxccPageOnUsLetterPushesTheTableToPageFour)
{
    ContenutoRegistro c = contenuto(contatti(20));
    c.formato = QStringLiteral("US Letter");
    const QString pdf = scrivi(c, "dxcc.pdf");

    EXPECT_TRUE(ludrano::test::info_pdf(pdf, "Page size").startsWith(u"792 x 612"));
    // Cover, charts, DXCC page and a table of 20 rows that fits on a single page.
    EXPECT_EQ(pagine(pdf), 4);
    const QString p1 = pagina(pdf, 1);
    EXPECT_TRUE(p1.contains(u"RADIO LOG"));
    EXPECT_TRUE(p1.contains(u"File sorgente: Log corrente"));
    const QString p3 = pagina(pdf, 3);
    for (const char* t : {"Riepilogo Entita DXCC Lavorate", "EU (1 entità)", "NA (1 entità)", "Altri (1 entità)",
                          "Country / DXCC", "TRINIDAD & TOBAGO", "ATLANTIS <X>", "Pagina 3 di 4"})
        EXPECT_TRUE(p3.contains(QString::fromUtf8(t))) << t;
    // The table's heading must wait for the next page even though the short DXCC tables leave room
    // here.
    EXPECT_FALSE(p3.contains(u"LOG DI STAZIONE"));
    const QString p4 = pagina(pdf, 4);
    EXPECT_TRUE(p4.contains(u"LOG DI STAZIONE"));
    EXPECT_TRUE(p4.contains(u"QA0019XY"));
}

TEST_F(RegistroScritto, AnEmptyListStillMakesAWholeLogbook)
{
    // With no contacts there are no countries either, so the DXCC page is dropped and three pages
    // remain: cover, charts and a table with nothing but its heading row.
    const QString pdf = scrivi(contenuto({}), "vuoto.pdf");
    EXPECT_EQ(pagine(pdf), 3);
    const QString p2 = pagina(pdf, 2);
    // Zero of zero must print as 0.0%, not as the result of a division by zero.
    EXPECT_TRUE(p2.contains(u"LoTW: 0 / 0 QSO (0.0%)"));
    EXPECT_TRUE(p2.contains(u"eQSL: 0 / 0 QSO (0.0%)"));
    // An empty pie is one plain disc without slice outlines, so its centre can be sampled directly
    // and compared with the exact grey.
    EXPECT_EQ(colore_a(pdf, 2, kCentroTortaContinenti), QColor(0xE2, 0xE8, 0xF0));
    EXPECT_TRUE(pagina(pdf, 3).contains(u"Callsign"));
}
