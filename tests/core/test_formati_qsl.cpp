/*
 * Checks how custom label formats are read from and written to a JSON file, and which label sheets
 * count as printable. Loading and judging are separate steps: the loader drops malformed members,
 * while a sheet that difetto_formato refuses can still be loaded and saved. The loader also
 * reports through a flag whether the file was read whole. Saving over a file that was not first
 * puts a copy beside it and hands back the path, so the members that were dropped are not lost.
 */
#include "core/etichette_qsl.h"
#include "core/formati_qsl.h"
#include "test_env.h"

#include <QFile>

#include <limits>

using namespace ludrano;
using namespace ludrano::test;

TEST_F(HomeTest, CustomLabelFormatsRoundTripAndSkipMalformedMembers)
{
    const QString path = home.file(QStringLiteral(".adif_vek_formati_qsl.json"));
    EXPECT_TRUE(carica_formati_qsl(path).isEmpty());
    scrivi(path, "not json");
    EXPECT_TRUE(carica_formati_qsl(path).isEmpty());

    // Three members must go: one has no columns, one has three values where nine are needed, and
    // one gives its width as text. The two good ones keep the order of the file, where sorting by
    // name would put Lettera first.
    scrivi(path, R"({"Mio 50x25": [50.0, 25.0, 4, 10, 3.0, 5.5, 0.0, 0.0, "A4"],
                     "zero cols": [50.0, 25.0, 0, 10, 3.0, 5.5, 0.0, 0.0, "A4"],
                     "short": [50.0, 25.0, 4],
                     "text size": ["50", 25.0, 4, 10, 3.0, 5.5, 0.0, 0.0, "A4"],
                     "Lettera": [66.7, 25.4, 3, 10, 4.8, 12.7, 3.2, 0.0, "LETTER"]})");
    const FormatiQsl f = carica_formati_qsl(path);
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].first, "Mio 50x25");
    EXPECT_EQ(f[0].second.COLS, 4);
    EXPECT_DOUBLE_EQ(f[0].second.MT_MM, 5.5);
    EXPECT_EQ(f[1].second.psize_key, "LETTER");

    ASSERT_TRUE(salva_formati_qsl(path, f));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray testo = in.readAll();
    // Sizes keep their decimal, 50.0, while the column count is a plain 4, with two blanks per
    // level of indent.
    EXPECT_TRUE(testo.startsWith("{\n  \"Mio 50x25\": [\n    50.0,\n    25.0,\n    4,")) << testo.toStdString();
    EXPECT_EQ(carica_formati_qsl(path).size(), 2);
    EXPECT_FALSE(salva_formati_qsl(home.file(QStringLiteral("no/such/dir.json")), f));
}

TEST(FormatoEtichetta, OneCheckRefusesWhatCannotBePrintedAndKeepsEveryBuiltInLabelOnItsPaper)
{
    // The dereference in the message is harmless when there is no defect, because GoogleTest
    // evaluates the streamed part after a failure and not otherwise.
    for (const auto& [nome, f] : qsl::formati_predefiniti())
        EXPECT_EQ(difetto_formato(f), std::nullopt) << nome.toStdString() << ": " << difetto_formato(f)->toStdString();

    const double inf = std::numeric_limits<double>::infinity();
    // The sheet limits can be worked out by hand. For 51x27 the width is 3 + 4 × 51 = 207 mm of
    // the 210 of A4, and 11 × 27 is exactly its height of 297. With a gap of -80 the third column
    // would start at 20 + 2 × (50 - 80) = -40. Three labels of 71 mm need 213, too much for A4 but
    // within the 215.9 of Letter.
    const struct {
        const char* caso;
        FormatoEtichetta f;
        bool valido;
    } casi[] = {
        {"51x27 to the last millimetre", {51, 27, 4, 11, 3, 0, 0, 0, "A4"}, true},
        {"negative gap, columns still on the paper", {50, 25, 3, 2, 20, 0, -5, 0, "A4"}, true},
        {"the smallest label", {41, 25, 5, 11, 0, 0, 1, 0, "A4"}, true},
        {"too low for its contact row", {38.1, 21.2, 5, 13, 4.7, 10.7, 2.5, 0, "A4"}, false},
        {"too narrow for its contact row", {40.9, 27, 4, 11, 3, 0, 0, 0, "A4"}, false},
        {"1e-300 mm labels", {1e-300, 1e-300, 4, 11, 3, 0, 0, 0, "A4"}, false},
        {"the smallest double", {4.9e-324, 4.9e-324, 4, 11, 3, 0, 0, 0, "A4"}, false},
        {"65536 columns and rows", {51, 27, 65536, 65536, 3, 0, 0, 0, "A4"}, false},
        {"1e308 mm labels", {1e308, 1e308, 2, 3, 3, 0, 0, 0, "A4"}, false},
        {"infinite margin", {51, 27, 4, 11, inf, 0, 0, 0, "A4"}, false},
        {"no height", {51, 0, 4, 11, 3, 0, 0, 0, "A4"}, false},
        {"no columns", {51, 27, 0, 11, 3, 0, 0, 0, "A4"}, false},
        {"the old 70x36 margins", {70, 36, 3, 8, 5, 11, 0, 0, "A4"}, false},
        {"row below the paper through the gap", {51, 27, 4, 10, 3, 0, 0, 3, "A4"}, false},
        {"left of the paper", {50, 25, 3, 2, -1, 0, 0, 0, "A4"}, false},
        {"negative gap pushes the last column off", {50, 25, 3, 2, 20, 0, -80, 0, "A4"}, false},
        {"wider than A4, within Letter", {71, 25.4, 3, 10, 0, 0, 0, 0, "LETTER"}, true},
        {"wider than A4", {71, 25.4, 3, 10, 0, 0, 0, 0, "A4"}, false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(!difetto_formato(c.f).has_value(), c.valido) << c.caso;
}

TEST_F(HomeTest, FormatsFileThatDidNotReadWholeIsCopiedBeforeItIsRewritten)
{
    const QString path = home.file(QStringLiteral(".adif_vek_formati_qsl.json"));
    // Starts as false, so the check after the call proves that the loader set it.
    bool intero = false;
    carica_formati_qsl(path, &intero);
    EXPECT_TRUE(intero); // no file: nothing to lose

    // A good member, the two absurd sheets and a cut one.
    const QByteArray originale = R"({"Buono": [50.0, 25.0, 4, 10, 3.0, 5.5, 0.0, 0.0, "A4"],
        "Enorme": [51.0, 27.0, 65536, 65536, 3.0, 0.0, 0.0, 0.0, "A4"],
        "Infinito": [1e308, 1e308, 2, 3, 3.0, 0.0, 0.0, 0.0, "A4"],
        "Tagliato": [50.0, 25.0, 4)";
    scrivi(path, originale);
    FormatiQsl f = carica_formati_qsl(path, &intero);
    EXPECT_TRUE(f.isEmpty()); // not JSON as a whole
    EXPECT_FALSE(intero);
    // The added brackets make the text valid JSON, so the members can now be judged one by one;
    // Tagliato has three values and is dropped.
    scrivi(path, originale + "]}");
    f = carica_formati_qsl(path, &intero);
    // A sheet that cannot be printed is kept as it stands; a member of the wrong kinds is not.
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].first, "Buono");
    EXPECT_EQ(f[1].first, "Infinito");
    EXPECT_TRUE(difetto_formato(f[1].second));
    EXPECT_FALSE(intero);

    f.append({QStringLiteral("Nuovo"), FormatoEtichetta{51, 27, 4, 11, 3, 0, 0, 0, "A4"}});
    QString copia;
    ASSERT_TRUE(salva_formati_qsl(path, f, &copia));
    ASSERT_FALSE(copia.isEmpty());
    EXPECT_TRUE(copia.startsWith(path + QStringLiteral(".illeggibile-"))) << copia.toStdString();
    QFile c(copia);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    // The copy must match the bytes of the file before the save, dropped members included.
    EXPECT_EQ(c.readAll(), originale + "]}");
    // Two formats were loaded and one was appended; the rewritten file holds these three and now
    // reads whole.
    EXPECT_EQ(carica_formati_qsl(path, &intero).size(), 3);
    EXPECT_TRUE(intero);
    // A file that reads whole is rewritten without a copy.
    copia.clear();
    // copia was emptied just before, so the path of the earlier copy cannot be mistaken for a new
    // one.
    ASSERT_TRUE(salva_formati_qsl(path, f, &copia));
    EXPECT_TRUE(copia.isEmpty());
}
