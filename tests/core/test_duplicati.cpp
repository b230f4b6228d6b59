// Duplicate finding and the list operations behind the duplicate window's delete and undo.

#include "core/duplicati.h"

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::duplicati;

namespace {

QsoPtr qso(const char* call, const char* data, const char* ora, const char* band = "20m", const char* mode = "SSB")
{
    return make_qso({{"call", call}, {"qso_date", data}, {"time_on", ora}, {"band", band}, {"mode", mode}});
}

// Each group as the positions of its records in the log.
QList<QList<int>> posizioni(const QList<Gruppo>& gruppi, const QsoList& log)
{
    QList<QList<int>> out;
    for (const Gruppo& g : gruppi) {
        QList<int> p;
        for (const QsoPtr& q : g.qsos)
            p << static_cast<int>(log.indexOf(q));
        out << p;
    }
    return out;
}

} // namespace

TEST(MinutiAssoluti, ReadsDateAndTimeAsUtcMinutes)
{
    const qint64 base = *minuti_assoluti(*qso("K1", "20240101", "0000"));
    struct Caso {
        const char* data;
        const char* ora;
        std::optional<qint64> dopo_base;
    };
    const Caso casi[] = {
        {"20240101", "1230", 12 * 60 + 30},
        {"20240101", "123045", 12 * 60 + 30}, // seconds ignored
        {"20240101", "930", 9 * 60 + 30},     // padded on the left
        {"20240101", "", 0},                  // no time: midnight
        {" 20240101 ", " 0099 ", 99},         // trimmed; minutes carry over
        {"20240102", "0000", 1440},
        {"20240301", "0000", 60 * 1440}, // 2024 is a leap year
        {"20240101", "12:30", std::nullopt},
        {"20240101", "1a30", std::nullopt},
        {"2024011", "1000", std::nullopt},
        {"20240230", "1000", std::nullopt},
        {"2024-1-1", "1000", std::nullopt},
        {"", "1000", std::nullopt},
    };
    for (const Caso& c : casi) {
        const auto m = minuti_assoluti(*qso("K1", c.data, c.ora));
        ASSERT_EQ(m.has_value(), c.dopo_base.has_value()) << c.data << " " << c.ora;
        if (m) {
            EXPECT_EQ(*m - base, *c.dopo_base) << c.data << " " << c.ora;
        }
    }
    // The night of a daylight-saving change in Europe: still one hour.
    EXPECT_EQ(*minuti_assoluti(*qso("K1", "20240331", "0230")) - *minuti_assoluti(*qso("K1", "20240331", "0130")), 60);
}

TEST(LeggiTolleranza, WholeNumberElseOne)
{
    EXPECT_EQ(leggi_tolleranza(" 5 "), 5);
    EXPECT_EQ(leggi_tolleranza("0"), 0);
    EXPECT_EQ(leggi_tolleranza("-1"), -1);
    EXPECT_EQ(leggi_tolleranza("abc"), 1);
    EXPECT_EQ(leggi_tolleranza("1.5"), 1);
    EXPECT_EQ(leggi_tolleranza(""), 1);
}

TEST(TrovaGruppi, ToleranceChainsRunsOfOneKey)
{
    struct Caso {
        const char* nome;
        QList<std::pair<const char*, const char*>> date_ore;
        const char* tolleranza;
        QList<QList<int>> attesi;
    };
    const Caso casi[] = {
        {"gap beyond tolerance ends the run",
         {{"20240101", "1000"}, {"20240101", "1001"}, {"20240101", "1002"}, {"20240101", "1005"}}, "1", {{0, 1, 2}}},
        {"chained although the ends are far apart",
         {{"20240101", "1000"}, {"20240101", "1002"}, {"20240101", "1004"}}, "2", {{0, 1, 2}}},
        {"across midnight", {{"20240101", "2359"}, {"20240102", "0000"}}, "1", {{0, 1}}},
        {"sorted by time, log order on ties",
         {{"20240101", "1002"}, {"20240101", "1000"}, {"20240101", "1001"}, {"20240101", "1000"}}, "1",
         {{1, 3, 2, 0}}},
        {"zero: same minute only", {{"20240101", "1000"}, {"20240101", "100059"}, {"20240101", "1001"}}, "0",
         {{0, 1}}},
        {"negative finds nothing", {{"20240101", "1000"}, {"20240101", "1000"}}, "-1", {}},
        {"unreadable text counts as one", {{"20240101", "1000"}, {"20240101", "1001"}, {"20240101", "1003"}}, "abc",
         {{0, 1}}},
        {"unreadable times take no part",
         {{"20240101", "12:30"}, {"20240101", "1230"}, {"bad", "1230"}, {"20240101", "1231"}}, "1", {{1, 3}}},
        {"two runs of one key", {{"20240101", "1000"}, {"20240101", "1001"}, {"20240101", "1100"},
                                 {"20240101", "1101"}}, "1", {{0, 1}, {2, 3}}},
    };
    for (const Caso& c : casi) {
        QsoList log;
        for (const auto& [d, o] : c.date_ore)
            log << qso("K1ABC", d, o);
        Criteri cr;
        cr.tolleranza = leggi_tolleranza(QString::fromLatin1(c.tolleranza));
        EXPECT_EQ(posizioni(trova_gruppi(log, cr), log), c.attesi) << c.nome;
    }
}

TEST(TrovaGruppi, KeyIsCallBandModeTrimmedAndUpperCased)
{
    const QsoList log = {
        qso("W1XYZ", "20240101", "1000", "40m", "CW"),   // 0
        qso(" k1abc ", "20240101", "1000"),               // 1
        qso("K1ABC", "20240101", "1001", "20M ", "ssb"),  // 2
        qso("K1ABC", "20240101", "1001", "40m"),          // 3: other band
        qso("W1XYZ", "20240101", "1000", "40M", "cw"),    // 4
    };
    Criteri cr;
    const auto gruppi = trova_gruppi(log, cr);
    // Keys in the order they first occur in the log.
    EXPECT_EQ(posizioni(gruppi, log), (QList<QList<int>>{{0, 4}, {1, 2}}));
    EXPECT_EQ(gruppi[1].chiave, (QStringList{"K1ABC", "20M", "SSB"}));

    cr.banda = false;
    EXPECT_EQ(posizioni(trova_gruppi(log, cr), log), (QList<QList<int>>{{0, 4}, {1, 2, 3}}));
    // Nothing ticked but the tolerance: every contact shares one key.
    cr.callsign = cr.modo = false;
    EXPECT_EQ(posizioni(trova_gruppi(log, cr), log), (QList<QList<int>>{{0, 1, 4, 2, 3}}));
}

TEST(TrovaGruppi, WithoutToleranceTheDateBoxDecides)
{
    const QsoList log = {
        qso("K1ABC", "20240101", "1000"), // 0
        qso("K1ABC", "20240301", "2200"), // 1
        qso("K1ABC", "", "1000"),         // 2
        qso("K1ABC", "20240101", "2300"), // 3
        qso("K1ABC", " ", "12:30"),       // 4: no date either, no readable time
        qso("N0CALL", "20240101", "1000"),
    };
    Criteri cr;
    cr.tolleranza_attiva = false;
    EXPECT_EQ(posizioni(trova_gruppi(log, cr), log), (QList<QList<int>>{{0, 3}, {2, 4}}));
    cr.data = false;
    EXPECT_EQ(posizioni(trova_gruppi(log, cr), log), (QList<QList<int>>{{0, 1, 2, 3, 4}}));
}

TEST(DuplicatiListe, RemovalByIdentityAndUndoPutsRecordsBack)
{
    const QsoPtr a = qso("A", "20240101", "1000"), b = qso("B", "20240101", "1000"),
                 c = qso("C", "20240101", "1000"), d = qso("D", "20240101", "1000");
    const QsoPtr copia_b = std::make_shared<Qso>(*b);
    const QsoList log = {a, b, copia_b, c, d};

    // An equal copy elsewhere in the log stays.
    const QsoList dopo1 = senza(log, {b, d});
    EXPECT_EQ(dopo1, (QsoList{a, copia_b, c}));
    const QsoList dopo2 = senza(dopo1, {a});
    EXPECT_EQ(dopo2, (QsoList{copia_b, c}));

    // Undone in reverse order, the log is whole again, in its order.
    const QsoList u2 = rimetti(dopo2, dopo1, {a});
    EXPECT_EQ(u2, dopo1);
    EXPECT_EQ(rimetti(u2, log, {b, d}), log);

    // A contact added in between stays, and a record already back is not doubled.
    const QsoPtr nuovo = qso("NEW", "20240102", "0000");
    EXPECT_EQ(rimetti(QsoList{nuovo, copia_b, c}, dopo1, {a}), (QsoList{a, nuovo, copia_b, c}));
    EXPECT_EQ(rimetti(QsoList{a, copia_b, c, nuovo}, log, {b, d}), (QsoList{a, b, copia_b, c, d, nuovo}));
    EXPECT_EQ(rimetti(log, log, {b}), log);
}

// Contacts added after the deletion (in date order, as WSJT-X adds them) stand where the
// returning ones stood: each returning contact takes the place the date order gives it among
// them, before an added one of the same time, and its old place among the others.
TEST(DuplicatiListe, UndoPutsRecordsWhereTheDateOrderPutsThemAmongContactsAddedSince)
{
    const QsoPtr a = qso("A", "20190101", "1200"), x = qso("X", "20240101", "1200"), y = qso("Y", "20240301", "0900"),
                 b = qso("B", "20250101", "1200");
    const QsoList prima = {a, x, y, b};
    struct Caso {
        const char* nome;
        QsoList attuale; // after deleting x and y, and adding the new ones
        QsoList atteso;
    };
    const QsoPtr n2020 = qso("N2020", "20200601", "1430"), n2024 = qso("N2024", "20240201", "1430"),
                 n_uguale = qso("NEQ", "20240101", "12"), n2026 = qso("N2026", "20260101", "0000"),
                 n2018 = qso("N2018", "20180101", "0000");
    const Caso casi[] = {
        {"nothing added", {a, b}, {a, x, y, b}},
        {"added before both", {a, n2020, b}, {a, n2020, x, y, b}},
        {"added between them", {a, n2024, b}, {a, x, n2024, y, b}},
        {"same time: the returning one first", {a, n_uguale, b}, {a, x, n_uguale, y, b}},
        {"added after the next old one", {a, b, n2026}, {a, x, y, b, n2026}},
        {"added at the head", {n2018, a, b}, {n2018, a, x, y, b}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(rimetti(c.attuale, prima, {x, y}), c.atteso) << c.nome;
}

TEST(DuplicatiListe, UndoStepKeepsWhatOtherRoadsDidMeanwhile)
{
    const QsoPtr a = qso("A", "20240101", "1000"), b = qso("B", "20240101", "1000"),
                 c = qso("C", "20240101", "1000"), d = qso("D", "20240101", "1000");
    QsoList log = {a, b, c, d};
    // A record not in the log is no part of the step.
    const Passo primo = togli(log, {b, qso("X", "20240101", "1000")});
    EXPECT_EQ(log, (QsoList{a, c, d}));
    EXPECT_EQ(primo.rimossi, QsoList{b});
    EXPECT_EQ(primo.prima, (QsoList{a, b, c, d}));

    // Another road removes A and adds E; undoing the first step brings back B only, in front
    // as nothing that stood before it is left.
    const Passo altro = togli(log, {a});
    const QsoPtr e = qso("E", "20240102", "0000");
    log.insert(1, e);
    EXPECT_EQ(log, (QsoList{c, e, d}));
    log = annulla(log, primo);
    EXPECT_EQ(log, (QsoList{b, c, e, d}));
    // The other step undone afterwards still finds its place.
    EXPECT_EQ(annulla(log, altro), (QsoList{a, b, c, e, d}));
}

// A file's contacts the log lacks, by call, band and mode (trimmed, any case), date and
// time to the minute: seconds and a time written short do not make a contact new.
TEST(ChiaveContatto, CountsTheFilesContactsTheLogLacks)
{
    const QsoList log = {qso("K1AA", "20240101", "0900"), qso("K1BB", "20240102", "1000", "40m", "CW"),
                         qso("K1CC", "20240103", "")};
    const QSet<quint64> chiavi = chiavi_contatti(log);
    struct Caso {
        QsoPtr nel_file;
        bool nel_log;
    };
    const Caso casi[] = {
        {qso(" k1aa ", "20240101", "090059", "20M", "ssb"), true},
        {qso("K1BB", "20240102", "1000", "40m", "CW"), true},
        {qso("K1CC", "20240103", ""), true},
        {qso("K1AA", "20240101", "0901"), false},
        {qso("K1AA", "20240102", "0900"), false},
        {qso("K1AA", "20240101", "0900", "40m"), false},
        {qso("K1AA", "20240101", "0900", "20m", "CW"), false},
        {qso("K1AB", "20240101", "0900"), false},
        {qso("K1CC", "20240103", "12:00"), false},
    };
    QsoList file;
    qsizetype attesi = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nel_file->get(u"call").toStdString() + " " + c.nel_file->get(u"time_on").toStdString());
        EXPECT_EQ(fuori_da({c.nel_file}, chiavi), c.nel_log ? 0 : 1);
        file << c.nel_file;
        attesi += !c.nel_log;
    }
    EXPECT_EQ(fuori_da(file, chiavi), attesi);
}
