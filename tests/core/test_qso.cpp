#include "core/qso.h"

#include <gtest/gtest.h>

using namespace ludrano;

TEST(Qso, NamesAreLowerCaseAndLookedUpInAnyCase)
{
    Qso q{{"CALL", "QX0AB"}, {"Qso_Date", "20240101"}};
    EXPECT_EQ(q.name_at(0), "call");
    EXPECT_EQ(q.name_at(1), "qso_date");
    EXPECT_EQ(q.get(u"call"), "QX0AB");
    EXPECT_EQ(q.get(u"CaLl"), "QX0AB");
    EXPECT_TRUE(q.contains(u"QSO_DATE"));
    EXPECT_FALSE(q.contains(u"band"));
    EXPECT_EQ(q.get(u"band"), "");

    // A name outside ASCII is one name in any case too, whether or not it also holds
    // ASCII capitals: written in capitals and read back, a field keeps its name.
    Qso u{{QStringLiteral("app_\u00DEogid"), QStringLiteral("1")}};
    EXPECT_EQ(u.name_at(0), QStringLiteral("app_\u00FEogid"));
    EXPECT_EQ(u.get(u"APP_\u00DEOGID"), "1");
    EXPECT_EQ(field_id(u"app_\u00DEogid"), field_id(u"APP_\u00DEOGID"));
}

TEST(Qso, SetKeepsThePlaceOfAnExistingNameAndAppendsANewOne)
{
    Qso q{{"call", "A"}, {"mode", "SSB"}, {"band", "20m"}};
    q.set(u"MODE", u"CW");                    // shorter: in place
    q.set(u"call", u"QX0LONGERCALL/P");       // longer: moved in the buffer
    q.set(u"freq", u"14.074");
    ASSERT_EQ(q.size(), 4);
    EXPECT_EQ(q.name_at(0), "call");
    EXPECT_EQ(q.name_at(1), "mode");
    EXPECT_EQ(q.name_at(3), "freq");
    EXPECT_EQ(q.get(u"mode"), "CW");
    EXPECT_EQ(q.get(u"call"), "QX0LONGERCALL/P");
    EXPECT_TRUE(q.remove(u"Band"));
    EXPECT_FALSE(q.remove(u"band"));
    EXPECT_EQ(q.size(), 3);
    EXPECT_EQ(q.get(u"freq"), "14.074");
}

TEST(Qso, ManyRewritesKeepEveryValue)
{
    // Rewrites leave garbage in the buffer until it is compacted; values must survive.
    Qso q{{"call", "X"}, {"comment", ""}, {"name", "Ann"}};
    for (int i = 0; i < 500; ++i)
        q.set(u"comment", QString(i % 37 + 1, QChar(u'a' + i % 26)));
    EXPECT_EQ(q.get(u"call"), "X");
    EXPECT_EQ(q.get(u"name"), "Ann");
    EXPECT_EQ(q.get(u"comment"), QString(499 % 37 + 1, QChar(u'a' + 499 % 26)));
}

TEST(Qso, SortByDateAndTimeIsStable)
{
    auto a = make_qso({{"call", "A"}, {"qso_date", "20240102"}, {"time_on", "1200"}});
    auto b = make_qso({{"call", "B"}, {"qso_date", "20240101"}, {"time_on", "1300"}});
    auto c = make_qso({{"call", "C"}, {"qso_date", "20240102"}, {"time_on", "1200"}});
    auto d = make_qso({{"call", "D"}}); // no date: empty text sorts first
    QsoList l{a, b, c, d};
    ordina_per_data_ora(l);
    EXPECT_EQ(l, (QsoList{d, b, a, c}));
}
