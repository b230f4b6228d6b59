// The window-free rules of the Generate PDF command.

#include "core/generazione_pdf.h"

#include "test_env.h"

using namespace ludrano;

TEST(GenerazionePdf, MigliaiaSenzaLocale)
{
    // 999 and 1000 sit on either side of the first comma, 1234567 needs two of them, and the minus
    // sign of -4500 stays outside the grouping.
    const std::pair<qint64, const char*> casi[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {10001, "10,001"}, {1234567, "1,234,567"}, {-4500, "-4,500"}};
    for (const auto& [n, atteso] : casi)
        EXPECT_EQ(con_migliaia(n), QString::fromLatin1(atteso)) << n;
}

// The result is empty up to 5% over the printable width and holds the warning text beyond that, so
// a slight excess is tolerated.
TEST(GenerazionePdf, LimiteDiLarghezzaPerFormato)
{
    // 1.05 x 792 = 831.6 and 1.05 x 756 = 793.8.
    EXPECT_FALSE(testo_troppi_campi(831, QStringLiteral("A4")));
    EXPECT_TRUE(testo_troppi_campi(832, QStringLiteral("A4")));
    EXPECT_FALSE(testo_troppi_campi(793, QStringLiteral("US Letter")));
    EXPECT_TRUE(testo_troppi_campi(794, QStringLiteral("US Letter")));
    EXPECT_FALSE(testo_troppi_campi(725, QStringLiteral("A4")));

    // The dereference relies on 875 being over the A4 limit, since a width within it gives no
    // text. Start and end are compared separately, which leaves the words between "alcuni campi"
    // and "e riprova" unchecked.
    const QString a4 = *testo_troppi_campi(875, QStringLiteral("A4"));
    EXPECT_TRUE(a4.startsWith(QStringLiteral(
        "Le colonne selezionate occupano 875 pt ma lo spazio disponibile è 792 pt (formato A4, orizzontale).\n\n"
        "Il PDF risulterà con testo tagliato o illeggibile.\n\nSuggerimento: deseleziona alcuni campi")));
    EXPECT_TRUE(a4.endsWith(QStringLiteral("e riprova.\nSi consigliano al massimo 8-9 colonne.")));
    EXPECT_TRUE(testo_troppi_campi(875, QStringLiteral("US Letter"))
                    ->contains(QStringLiteral("875 pt ma lo spazio disponibile è 756 pt (formato US Letter,")));
}

TEST(GenerazionePdf, AnniDelLogDalPiuRecente)
{
    // A date counts only with eight ASCII digits: the six-digit one, the one with letters O for
    // zeros, the one with fullwidth digits and the missing one are skipped, so 2023 counts 2.
    const QsoList qsos = {make_qso({{"qso_date", "20230105"}}), make_qso({{"qso_date", "20240301"}}),
                          make_qso({{"qso_date", "20230611"}}), make_qso({{"qso_date", "202306"}}),
                          make_qso({{"qso_date", "2O23O611"}}), make_qso({{"qso_date", "２０２３0611"}}),
                          make_qso({{"call", "K1ABC"}}),         make_qso({{"qso_date", "19991231"}})};
    const QList<QPair<QString, int>> attesi = {
        {QStringLiteral("2024"), 1}, {QStringLiteral("2023"), 2}, {QStringLiteral("1999"), 1}};
    EXPECT_EQ(anni_del_log(qsos), attesi);
    EXPECT_EQ(qso_dell_anno(qsos, QStringLiteral("2023")).size(), 3); // "202306" begins with the year too
    EXPECT_TRUE(anni_del_log({}).isEmpty());
}

TEST(GenerazionePdf, QuandoServeLaSceltaDellAnno)
{
    // Either argument can call for the choice: a second year does so even at 10, a single year
    // only past 10,000.
    EXPECT_FALSE(serve_scelta_anno(1, 10000));
    EXPECT_TRUE(serve_scelta_anno(1, 10001));
    EXPECT_TRUE(serve_scelta_anno(2, 10));
    EXPECT_FALSE(serve_scelta_anno(0, 5));
}

TEST(GenerazionePdf, NomiDelFile)
{
    // The day is passed in, not read from the clock, so the fallback name for a log without a path
    // stays predictable.
    const QDate oggi(2026, 12, 15);
    EXPECT_EQ(nome_file_pdf(nome_base_pdf(QStringLiteral("/x/mylog.adi"), oggi), QStringLiteral("2023")),
              QStringLiteral("mylog_2023_registro.pdf"));
    // Only the last suffix goes, so "my.log" keeps its dot, and an empty year leaves no doubled
    // underscore.
    EXPECT_EQ(nome_file_pdf(nome_base_pdf(QStringLiteral("/x/my.log.adif"), oggi), QString()),
              QStringLiteral("my.log_registro.pdf"));
    EXPECT_EQ(nome_file_pdf(nome_base_pdf(QString(), oggi), QString()), QStringLiteral("ADIF_VEK_20261215_registro.pdf"));
}

TEST(GenerazionePdf, StimaEAvanzamento)
{
    // Short logs share a minimum of three pages.
    EXPECT_EQ(stima_pagine(0), 3);
    EXPECT_EQ(stima_pagine(44), 3);
    EXPECT_EQ(stima_pagine(100), 4);
    EXPECT_EQ(stima_pagine(10001), 224);
    EXPECT_DOUBLE_EQ(avanzamento_scrittura(0, 3), 0.8);
    // Writing fills the bar from 0.8 to 0.98: half the estimated pages give 0.8 + 0.18 × 0.5 =
    // 0.89.
    EXPECT_NEAR(avanzamento_scrittura(112, 224), 0.89, 1e-12);
    // However far the pages run past the estimate, the bar stops short of done.
    EXPECT_DOUBLE_EQ(avanzamento_scrittura(100, 3), 0.98);
    EXPECT_DOUBLE_EQ(avanzamento_scrittura(100000, 3), 0.98);
}
