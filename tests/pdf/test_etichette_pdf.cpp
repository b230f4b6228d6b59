// The label PDF read back with poppler: slots on the sheet, the label's lines, the check
// mark, and a failure that leaves no file.

#include "core/etichette_qsl.h"
#include "pdf/canvas.h"
#include "pdf/etichette_qsl.h"

#include "lettore_pdf.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace ludrano;
using ludrano::pdf::mm;
using namespace ludrano::test;

namespace {

class EtichettePdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!poppler_presente())
            GTEST_SKIP() << "poppler-utils is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    QString file(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }

    // The box of the first word that is exactly `testo` on the page; fails when absent.
    static QRectF box(const QList<Parola>& parole, const QString& testo)
    {
        for (const Parola& p : parole)
            if (p.testo == testo)
                return p.box;
        ADD_FAILURE() << "no word " << testo.toStdString();
        return {};
    }
    // The word starts at x and its baseline y lies inside its box (millimetres).
    static void sta_a(const QList<Parola>& parole, const QString& testo, double x_mm, double y_mm)
    {
        const QRectF b = box(parole, testo);
        EXPECT_NEAR(b.left(), x_mm * mm, 0.3) << testo.toStdString();
        EXPECT_GT(y_mm * mm, b.top()) << testo.toStdString();
        EXPECT_LT(y_mm * mm, b.bottom()) << testo.toStdString();
    }

    QTemporaryDir dir;
};

FormatoEtichetta formato_70x36()
{
    return qsl::formati_predefiniti()[1].second;
}

} // namespace

TEST_F(EtichettePdf, SlotsFromTheStartPositionAndTheLinesOfALabel)
{
    QList<QsoList> gruppi;
    gruppi.append({make_qso({{"call", "qa9xyz"}, {"qsl_via", " qa9xyz "}, {"qso_date", "20240315"},
                             {"time_on", "140500"}, {"band", "20m"}, {"mode", "MFSK"}, {"submode", "FT4"},
                             {"rst_rcvd", "57"}, {"lotw_qsl_rcvd", "Y"}, {"country", "Italy"}}),
                   make_qso({{"call", "QA9XYZ"}, {"band", "40m"}, {"mode", "FT8"}, {"submode", "FT8"},
                             {"rst_sent", ""}, {"rst_rcvd", "-10"}})});
    gruppi.append({make_qso({{"call", "K1ABC"}, {"country", "United States"}, {"state", "tx"},
                             {"gridsquare", "em10"}})});
    gruppi.append({make_qso({{"call", "IK1AAA"}, {"country", "ITALY"}})});
    for (int i = 3; i < 21; ++i)
        gruppi.append({make_qso({{"call", QStringLiteral("QB%1XX").arg(i)}})});
    pdf::OpzioniEtichette o;
    o.stazione = QStringLiteral("QX0VEK");
    o.messaggio = QStringLiteral("73 de QX0VEK");
    const QString pdf = file("etichette.pdf");
    pdf::scrivi_etichette(pdf, formato_70x36(), gruppi, 4, o);

    EXPECT_EQ(info_pdf(pdf, "Pages"), "2");
    EXPECT_TRUE(info_pdf(pdf, "Page size").startsWith(u"595")) << info_pdf(pdf, "Page size").toStdString();
    const QList<Parola> p1 = parole_pdf(pdf, 1);
    // Slot 4 of a 3 x 8 sheet: second column, second row, at (70, 45) mm.
    sta_a(p1, QStringLiteral("QA9XYZ"), 70 + 2, 45 + 14);
    const double dopo = box(p1, QStringLiteral("QA9XYZ")).right() / mm;
    EXPECT_NEAR(box(p1, QStringLiteral("via")).left() / mm, dopo + 2, 0.2);
    const QString t1 = testo_pdf(pdf, 1);
    // pdftotext joins the two blanks between the parts of a row into one.
    for (const char* atteso : {"QX0VEK", "CONFERMA QSO CON / CONFIRMING QSO WITH:", "via QA9XYZ", "15/03/2024 14:05UTC",
                               "20M MFSK/FT4 RST:599/57", "40M FT8 RST:/-10", "LoTW✓", "eQSL-", "USA (TX)",
                               "LOC: EM10", "via (bureau)", "73 de QX0VEK"})
        EXPECT_TRUE(t1.contains(QString::fromUtf8(atteso))) << atteso << "\n" << t1.toStdString();
    EXPECT_FALSE(t1.contains(u"ITALY")); // a route is shown: no country
    // Two contacts share the 12 mm rows area: baselines at 19 + 0.6 x 6 and 19 + 1.6 x 6 mm.
    sta_a(p1, QStringLiteral("15/03/2024"), 72, 45 + 22.6);
    sta_a(p1, QStringLiteral("20M"), 70 + 24, 45 + 22.6);
    sta_a(p1, QStringLiteral("40M"), 70 + 24, 45 + 28.6);
    // The label of the twenty-first group opens the second sheet at its first slot.
    const QList<Parola> p2 = parole_pdf(pdf, 2);
    sta_a(p2, QStringLiteral("QB20XX"), 0 + 2, 9 + 14);
}

TEST_F(EtichettePdf, VerticalGapStandsAboveEveryRowAndLetterPaper)
{
    FormatoEtichetta f{50, 30, 2, 5, 10, 10, 4, 2, QStringLiteral("A4")};
    QList<QsoList> gruppi;
    for (const char* c : {"QA1AA", "QA2BB", "QA3CC"})
        gruppi.append({make_qso({{"call", QString::fromLatin1(c)}})});
    pdf::OpzioniEtichette o;
    o.bordo = false;
    const QString a4 = file("gap.pdf");
    pdf::scrivi_etichette(a4, f, gruppi, 0, o);
    const QList<Parola> p = parole_pdf(a4, 1);
    sta_a(p, QStringLiteral("QA1AA"), 12, 12 + 14);
    sta_a(p, QStringLiteral("QA2BB"), 10 + 54 + 2, 12 + 14);
    sta_a(p, QStringLiteral("QA3CC"), 12, 12 + 32 + 14);
    sta_a(p, QStringLiteral("STATION"), 12, 12 + 5);

    const QString letter = file("letter.pdf");
    pdf::scrivi_etichette(letter, qsl::formati_predefiniti()[5].second, gruppi, 0, o);
    EXPECT_TRUE(info_pdf(letter, "Page size").startsWith(u"612 x 792")) << info_pdf(letter, "Page size").toStdString();
    EXPECT_EQ(pdf::nome_carta(qsl::formati_predefiniti()[5].second), "Letter");
}

TEST_F(EtichettePdf, ABadPrimaryColourOrPathWritesNothing)
{
    const QList<QsoList> gruppi = {{make_qso({{"call", "QA1AA"}})}};
    pdf::OpzioniEtichette o;
    o.primario = QStringLiteral("blue");
    const QString pdf = file("no.pdf");
    EXPECT_THROW(pdf::scrivi_etichette(pdf, formato_70x36(), gruppi, 0, o), std::runtime_error);
    EXPECT_FALSE(QFile::exists(pdf));
    o.primario = QStringLiteral("#1A365D");
    scrivi(file("blocco"), "x");
    EXPECT_THROW(pdf::scrivi_etichette(file("blocco/x.pdf"), formato_70x36(), gruppi, 0, o), std::runtime_error);
}

// The build on a worker reads its progress in sheets: how many the file will have, laid out
// and written. A cancel stops it before anything reaches the path: last time's file stays and
// no temporary file is left.
TEST_F(EtichettePdf, TheBuildCountsItsSheetsAndACancelWritesNothing)
{
    QList<QsoList> gruppi;
    for (int i = 0; i < 50; ++i)
        gruppi.append({make_qso({{"call", QStringLiteral("QB%1XX").arg(i)}})});
    const pdf::OpzioniEtichette o;
    const QString pdf = file("etichette.pdf");
    pdf::Avanzamento a;
    // From slot 5 of a 3 x 8 sheet, 50 labels take three sheets.
    ASSERT_EQ(pdf::scrivi_etichette(pdf, formato_70x36(), gruppi, 4, o, &a), 50);
    EXPECT_EQ(a.totale.load(), 3);
    EXPECT_EQ(a.pagine.load(), 3);
    EXPECT_EQ(a.scritte.load(), 3);
    EXPECT_EQ(info_pdf(pdf, "Pages"), "3");

    scrivi(pdf, "OLD");
    pdf::Avanzamento annullato;
    annullato.annulla = true;
    EXPECT_THROW(pdf::scrivi_etichette(pdf, formato_70x36(), gruppi, 0, o, &annullato), pdf::GenerazioneAnnullata);
    EXPECT_EQ(annullato.scritte.load(), 0);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("OLD"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("etichette.pdf")});
}

TEST_F(EtichettePdf, HalfPointSizesAreWrittenExactlyAndRowsStayOnTheLabel)
{
    // Every kind of text a label holds: a route of its own, the bureau route, the country
    // with a state, the locator, the marks and the message.
    QList<QsoList> gruppi;
    gruppi.append({make_qso({{"call", "QA9XYZ"}, {"qsl_via", "QA1MGR"}, {"lotw_qsl_rcvd", "Y"}})});
    gruppi.append({make_qso({{"call", "IK1AAA"}, {"country", "Italy"}})});
    gruppi.append({make_qso({{"call", "K1ABC"}, {"country", "USA"}, {"state", "tx"}, {"gridsquare", "em10"},
                             {"qso_date", "20240315"}, {"time_on", "1405"}, {"band", "2m"}, {"sat_name", "ao-91"},
                             {"mode", "FM"}, {"rst_sent", "59"}, {"rst_rcvd", "59"}})});
    pdf::OpzioniEtichette o;
    o.messaggio = QStringLiteral("73 de QX0VEK");
    const FormatoEtichetta f51 = qsl::formati_predefiniti()[0].second;
    const QString pdf = file("corpi.pdf");
    ASSERT_EQ(pdf::scrivi_etichette(pdf, f51, gruppi, 0, o), 3);

    const QList<double> corpi = corpi_pdf(pdf, 1);
    EXPECT_EQ(QSet<double>(corpi.begin(), corpi.end()), (QSet<double>{4.5, 5, 5.5, 6, 8, 10}));
    // The longest row of the third label (third column, from 3 + 2 x 51 mm) ends inside it.
    const QList<Parola> p = parole_pdf(pdf, 1);
    EXPECT_LT(box(p, QStringLiteral("RST:59/59")).right(), (3 + 3 * 51) * mm);
    EXPECT_GT(box(p, QStringLiteral("RST:59/59")).right(), (3 + 2 * 51 + 40) * mm);
}

TEST_F(EtichettePdf, ContactRowsNeverMeetAndAGroupGoesOnOverFurtherLabels)
{
    const int attese[] = {1, 3, 3, 3, 3, 1}; // 27 and 25.4 mm labels leave room for one row
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pdf::qso_per_etichetta(qsl::formati_predefiniti()[i].second), attese[i])
            << qsl::formati_predefiniti()[i].first.toStdString();

    QsoList tre;
    for (const char* data : {"20240101", "20240202", "20240303"})
        tre.append(make_qso({{"call", "QA9XYZ"}, {"qso_date", QString::fromLatin1(data)}, {"band", "20m"}}));
    const struct {
        FormatoEtichetta f;
        int etichette;
    } casi[] = {{qsl::formati_predefiniti()[0].second, 3}, {{60, 30, 3, 9, 5, 5, 0, 0, "A4"}, 2}};
    for (const auto& c : casi) {
        const QString pdf = file("righe.pdf");
        pdf::OpzioniEtichette o;
        EXPECT_EQ(pdf::scrivi_etichette(pdf, c.f, {tre}, 0, o), c.etichette);
        QList<QRectF> righe;
        for (const Parola& p : parole_pdf(pdf, 1))
            if (p.testo.endsWith(u"/2024"))
                righe << p.box;
        ASSERT_EQ(righe.size(), 3);
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_FALSE(righe[a].intersects(righe[b])) << c.etichette << ": rows " << a << " and " << b;
        EXPECT_EQ(testo_pdf(pdf, 1).count(QStringLiteral("QA9XYZ")), c.etichette);
    }
}

TEST_F(EtichettePdf, AFormatOffItsPaperIsRefusedBeforeAnythingIsWritten)
{
    const QList<QsoList> gruppi = {{make_qso({{"call", "QA1AA"}})}};
    pdf::OpzioniEtichette o;
    for (const FormatoEtichetta& f : {FormatoEtichetta{51, 27, 65536, 65536, 3, 0, 0, 0, "A4"},
                                      FormatoEtichetta{1e308, 1e308, 2, 3, 3, 0, 0, 0, "A4"},
                                      FormatoEtichetta{51, 27, 4, 11, 3, 1e308, 0, 0, "A4"},
                                      // Too low for the contact row to clear the locator line,
                                      // too narrow for the row's second part, or next to nothing.
                                      FormatoEtichetta{38.1, 21.2, 5, 13, 4.7, 10.7, 2.5, 0, "A4"},
                                      FormatoEtichetta{40.9, 27, 4, 10, 3, 0, 0, 0, "A4"},
                                      FormatoEtichetta{1e-300, 1e-300, 4, 11, 3, 0, 0, 0, "A4"},
                                      FormatoEtichetta{4.9e-324, 4.9e-324, 4, 11, 3, 0, 0, 0, "A4"}}) {
        const QString pdf = file("fuori.pdf");
        try {
            pdf::scrivi_etichette(pdf, f, gruppi, 0, o);
            ADD_FAILURE() << "accepted " << f.LW_MM << " x " << f.COLS;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u"Formato etichette non valido")) << e.what();
        }
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

namespace {

// Every word of a page, each given to the label whose rectangle holds its left end.
struct Parole {
    QList<Parola> dentro;   // words inside their label
    QStringList fuori;      // words that reach past their label's edges
};

Parole per_etichetta(const QList<Parola>& parole, const FormatoEtichetta& f)
{
    Parole out;
    for (const Parola& p : parole) {
        const int col = static_cast<int>(std::floor((p.box.left() / mm - f.ML_MM) / (f.LW_MM + f.GH_MM)));
        const int riga = static_cast<int>(std::floor((p.box.top() / mm - f.MT_MM - f.GV_MM) / (f.LH_MM + f.GV_MM)));
        const QRectF etichetta(QPointF(f.ML_MM + col * (f.LW_MM + f.GH_MM), f.MT_MM + f.GV_MM + riga * (f.LH_MM + f.GV_MM)) * mm,
                               QSizeF(f.LW_MM, f.LH_MM) * mm);
        // A hundredth of a millimetre for the rounding of the reader's boxes.
        if (etichetta.adjusted(-0.03, -0.03, 0.03, 0.03).contains(p.box))
            out.dentro << p;
        else
            out.fuori << QStringLiteral("%1 at %2..%3 mm").arg(p.testo).arg(p.box.left() / mm).arg(p.box.right() / mm);
    }
    return out;
}

} // namespace

TEST_F(EtichettePdf, TheSmallestLabelsKeepEveryLineApartAndInside)
{
    // Every line a label can hold, on the smallest label the check lets through and on the
    // lowest built-in one.
    const QList<QsoList> gruppi = {
        {make_qso({{"call", "QA9XYZ"}, {"qsl_via", "QA1MGR"}, {"gridsquare", "jn45ab"}, {"qso_date", "20240315"},
                   {"time_on", "1405"}, {"band", "20m"}, {"mode", "SSB"}, {"rst_sent", "59"}, {"rst_rcvd", "59"},
                   {"lotw_qsl_rcvd", "Y"}, {"eqsl_qsl_rcvd", "Y"}})},
        {make_qso({{"call", "DL1ABC"}, {"country", "Germany"}, {"gridsquare", "jo62qm"}, {"qso_date", "20240316"},
                   {"time_on", "0930"}, {"band", "40m"}, {"mode", "CW"}})}};
    pdf::OpzioniEtichette o;
    o.stazione = QStringLiteral("QX0VEK/P");
    o.messaggio = QStringLiteral("73 de QX0VEK");
    const FormatoEtichetta casi[] = {
        {kLarghezzaMinimaEtichetta, kAltezzaMinimaEtichetta, 5, 11, 0, 2, 1, 0, "A4"},
        qsl::formati_predefiniti()[5].second, // Avery 5160, 25.4 mm high
    };
    for (const FormatoEtichetta& f : casi) {
        SCOPED_TRACE(f.LH_MM);
        const QString pdf = file("piccole.pdf");
        ASSERT_EQ(pdf::scrivi_etichette(pdf, f, gruppi, 0, o), 2);
        const Parole p = per_etichetta(parole_pdf(pdf, 1), f);
        EXPECT_EQ(p.fuori, QStringList());
        ASSERT_GE(p.dentro.size(), 20);
        for (qsizetype a = 0; a < p.dentro.size(); ++a)
            for (qsizetype b = a + 1; b < p.dentro.size(); ++b)
                EXPECT_FALSE(p.dentro[a].box.intersects(p.dentro[b].box))
                    << p.dentro[a].testo.toStdString() << " / " << p.dentro[b].testo.toStdString();
        const QString t = testo_pdf(pdf, 1);
        for (const char* atteso : {"LOC: JN45AB", "15/03/2024 14:05UTC", "20M SSB RST:59/59", "40M CW RST:599/599",
                                   "via QA1MGR", "LoTW✓", "73 de QX0VEK"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(atteso))) << atteso << "\n" << t.toStdString();
    }
}

TEST_F(EtichettePdf, LongTextsEndInsideTheirLabelSmallerOrCut)
{
    // Rows, a route, a country and a message longer than the 51 x 27 label has room for.
    const QList<QsoList> gruppi = {
        {make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240315"}, {"time_on", "1405"}, {"band", "13cm"},
                   {"sat_name", "QO-100"}, {"mode", "SSB"}, {"rst_sent", "59"}, {"rst_rcvd", "59"}})},
        {make_qso({{"call", "DL1ABC"}, {"country", "Federal Republic of Germany"}, {"band", "2m"},
                   {"mode", "DIGITALVOICE"}, {"submode", "FREEDV"}, {"rst_sent", "59"}, {"rst_rcvd", "59"}})},
        {make_qso({{"call", "QA1AAA/MM/QRP/PORTABLE"}, {"qsl_via", "QB9ZZZ/QSL/BUREAU/DIRECT/LOTW"},
                   {"band", "2190m"}, {"mode", "DOMINOEX"}, {"submode", "DOMINOEX16"}, {"rst_sent", "-10"},
                   {"rst_rcvd", "-12"}})}};
    pdf::OpzioniEtichette o;
    o.stazione = QStringLiteral("QX0VEK/P/QRP/PORTABLE/STATION");
    o.messaggio = QStringLiteral("Thanks for the QSO, 73 and good DX from the whole team!");
    const FormatoEtichetta f51 = qsl::formati_predefiniti()[0].second;
    const QString pdf = file("lunghi.pdf");
    ASSERT_EQ(pdf::scrivi_etichette(pdf, f51, gruppi, 0, o), 3);

    const Parole p = per_etichetta(parole_pdf(pdf, 1), f51);
    EXPECT_EQ(p.fuori, QStringList());
    // A text a little too long is set smaller and stays whole; a far longer one is cut.
    const QString t = testo_pdf(pdf, 1);
    for (const char* atteso : {"13CM (QO-100) SSB RST:59/59", "FEDERAL REPUBLIC OF GERMANY", "2M DIGITALVOICE/FREEDV"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(atteso))) << atteso << "\n" << t.toStdString();
    EXPECT_TRUE(t.contains(QString::fromUtf8("…"))) << t.toStdString();
    EXPECT_FALSE(t.contains(u"whole team!"));
    // Nothing is set below the readable floor of 4 points.
    const QList<double> corpi = corpi_pdf(pdf, 1);
    ASSERT_FALSE(corpi.isEmpty());
    EXPECT_GE(*std::min_element(corpi.begin(), corpi.end()), 4.0);
}
