#include "core/formati_qsl.h"
#include "test_env.h"

#include <QFile>

using namespace ludrano;
using namespace ludrano::test;

TEST_F(HomeTest, CustomLabelFormatsRoundTripAndSkipMalformedMembers)
{
    const QString path = home.file(QStringLiteral(".adif_vek_formati_qsl.json"));
    EXPECT_TRUE(carica_formati_qsl(path).isEmpty());
    scrivi(path, "not json");
    EXPECT_TRUE(carica_formati_qsl(path).isEmpty());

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
    EXPECT_TRUE(testo.startsWith("{\n  \"Mio 50x25\": [\n    50.0,\n    25.0,\n    4,")) << testo.toStdString();
    EXPECT_EQ(carica_formati_qsl(path).size(), 2);
    EXPECT_FALSE(salva_formati_qsl(home.file(QStringLiteral("no/such/dir.json")), f));
}
