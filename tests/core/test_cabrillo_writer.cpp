// The Cabrillo contest log we write: exact file text, the QSO-line columns, values that
// must not break the layout, and the round trip through our own Cabrillo reader.

#include "core/cabrillo_writer.h"

#include "core/lettori_log.h"
#include "test_env.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Runs of whitespace count as one separator and empty parts are skipped, so an empty column
// disappears and the ones after it move one place left. An index into the result is reliable only
// when the columns before it hold a value.
QStringList colonne(const QString& riga)
{
    return riga.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The example contact of the station QA8CLB.
QsoPtr esempio()
{
    // The fields left out matter too: with no station_callsign, reports or exchanges, the line has
    // to take the header's callsign, 59 and 001. The lower-case call and the six-digit time show
    // the writer raising case and cutting 093015 to 0930.
    return make_qso({{"freq", "7.074"}, {"mode", "FT8"}, {"qso_date", "20240315"}, {"time_on", "093015"},
                     {"call", "qa9xyz"}});
}

// Tests that write into their own home folder.
class ScriviCabrilloFile : public HomeTest {};

} // namespace

// One comparison pins the order of the lines, the padding and the line endings, so a change of a
// single blank in the format fails here.
TEST(ScriviCabrillo, WritesTheWholeFileExactly)
{
    QTemporaryDir dir;
    // The categories come from predefinita and not from the contacts: CATEGORY-MODE stays SSB
    // although the first contact is FT8.
    cabrillo::Intestazione h = cabrillo::Intestazione::predefinita(QStringLiteral("  qa8clb "));
    h.contest = QStringLiteral("ARI-HF");
    h.categoria_banda = QStringLiteral("   "); // empty: the line is still written
    h.operatori = QStringLiteral(" QA8CLB QA8ZZ ");
    h.club = QString();                             // empty: no line
    h.location = QStringLiteral("Città");           // non-ASCII: "?"
    h.claimed_score = QString();                    // empty: 0
    // The second contact takes the other branches: field names in mixed case, a date that already
    // has dashes, empty values that fall back to 59 and 001, and a locator as the exchange. Its
    // report 5999 is cut to three characters, 599, and its station_callsign is written in the case
    // it was logged in.
    const QsoList qsos{
        esempio(),
        make_qso({{"FREQ", "1296.2"}, {"Mode", "ssb"}, {"qso_date", "2024-03-16"}, {"time_on", "1201"},
                  {"station_callsign", "qa8clb/p"}, {"rst_sent", "5999"}, {"rst_rcvd", ""}, {"stx", ""},
                  {"call", "qa1àa"}, {"srx", "JN45AB"}}),
    };
    const QString path = dir.filePath(QStringLiteral("out.cbr"));
    cabrillo::scrivi_cabrillo(path, h, qsos);

    // Both calls are padded to 13 places and the sent exchange to 6, but the report is not padded,
    // so 599 pushes the rest of its line one place right of a line with 59. The frequency is at
    // least 6 wide: 1296200 has seven digits and widens the line rather than lose one.
    EXPECT_EQ(leggi(path), QByteArray("START-OF-LOG: 3.0\n"
                                      "CONTEST: ARI-HF\n"
                                      "CALLSIGN: QA8CLB\n"
                                      "CATEGORY-OPERATOR: SINGLE-OP\n"
                                      "CATEGORY-BAND: \n"
                                      "CATEGORY-MODE: SSB\n"
                                      "CATEGORY-POWER: HIGH\n"
                                      "OPERATORS: QA8CLB QA8ZZ\n"
                                      "LOCATION: Citt?\n"
                                      "CLAIMED-SCORE: 0\n"
                                      "CREATED-BY: ADIF VEK 2.5\n"
                                      "\n"
                                      "QSO:   7074 DG 2024-03-15 0930 QA8CLB        59 001    QA9XYZ        59 001\n"
                                      "QSO: 1296200 PH 2024-03-16 1201 qa8clb/p      599 001    QA1?A         59 JN45AB\n"
                                      "END-OF-LOG:\n"));
}

TEST(ScriviCabrillo, HeaderTakesClubAndLocationOnlyWhenGivenAndDefaultsNothingElse)
{
    // Built without predefinita, so the categories are empty. Their lines still appear with
    // nothing after the colon and blank, whereas OPERATORS, CLUB and LOCATION are left out when
    // empty.
    cabrillo::Intestazione h;
    h.callsign = QStringLiteral("QA8CLB");
    h.club = QStringLiteral("  ARI Milano ");
    h.claimed_score = QStringLiteral(" 1234 ");
    // A log without contacts still gets the empty line and END-OF-LOG. The last "" in the expected
    // list is what split leaves after the final line break.
    const QStringList righe = cabrillo::testo_cabrillo(h, {}).split(u'\n');
    EXPECT_EQ(righe, (QStringList{"START-OF-LOG: 3.0", "CONTEST: ", "CALLSIGN: QA8CLB", "CATEGORY-OPERATOR: ",
                                  "CATEGORY-BAND: ", "CATEGORY-MODE: ", "CATEGORY-POWER: ", "CLUB: ARI Milano",
                                  "CLAIMED-SCORE: 1234", "CREATED-BY: ADIF VEK 2.5", "", "END-OF-LOG:", ""}));
}

TEST(ScriviCabrillo, FrequencyColumnFromFreqElseFromBand)
{
    // A null freq leaves the field out and "" stores an empty one; both must lead to the band.
    struct Caso {
        const char* freq; // nullptr: no field
        const char* banda;
        const char* khz;
    };
    // A usable number wins over the band, the band's lower edge comes next, and 14000 is the last
    // resort, also for a band the writer does not know, such as 4m here. Text that is no plain
    // finite number, a value too large and a negative one count as no frequency. The sign is
    // judged after the fraction is dropped: -0.0005 MHz is -0.5 kHz, which becomes 0 and is kept,
    // while -7.074 gives way to 40m and yields 7000.
    const Caso casi[] = {
        {"7.074", nullptr, "7074"},     {"14.0745", nullptr, "14074"}, // fraction of a kHz dropped
        {"2.002", nullptr, "2002"},     {"28.5", nullptr, "28500"},    // no binary rounding down
        {"1296.2", nullptr, "1296200"}, {" 7.074 ", nullptr, "7074"},  {"7.", nullptr, "7000"},
        {".5", nullptr, "500"},         {"1.4e1", nullptr, "14000"},   {"0.0004", nullptr, "0"},
        {"0", "40m", "0"},              // a number, however odd
        {nullptr, "40M", "7000"},       {"", "23CM", "1296000"},        {nullptr, "4m", "14000"},
        {nullptr, nullptr, "14000"},    {"abc", "80m", "3500"},         {"7,074", "80m", "3500"},
        {"nan", "15m", "21000"},        {"inf", "15m", "21000"},        {"-", "15m", "21000"},
        {"1e300", "2m", "144000"},      {"14.0.1", "20m", "14000"},     {"1e", "10m", "28000"},
        {"-7.074", "40m", "7000"},      {"-0.0005", "40m", "0"},        {"-1e3", nullptr, "14000"}, // no negative kHz
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.freq ? c.freq : "(none)");
        Qso q{{"call", "QA1AA"}};
        if (c.freq)
            q.set(u"freq", QString::fromLatin1(c.freq));
        if (c.banda)
            q.set(u"band", QString::fromLatin1(c.banda));
        // The blank after the number is part of the check: without it an expected 7000 would also
        // accept 70001.
        const QString riga = cabrillo::riga_qso(q, QStringLiteral("QA8CLB"));
        // right-aligned in 6, never cut
        EXPECT_TRUE(riga.startsWith(QStringLiteral("QSO: ") + QString::fromLatin1(c.khz).rightJustified(6) + u' '))
            << riga.toStdString();
    }
}

TEST(ScriviCabrillo, ModeColumnGoesThroughTheModeTable)
{
    // Lookup ignores case, a mode outside the table goes through under its own name, and an empty
    // or blank one counts as phone.
    const std::pair<const char*, const char*> casi[] = {
        {"ssb", "PH"},  {"FT8", "DG"},  {"ft4", "DG"},   {"WSPR", "DG"},  {"JT65", "DG"},  {"JT9", "DG"},
        {"MFSK", "DG"}, {"PSK31", "RY"}, {"psk63", "RY"}, {"RTTY", "RY"},  {"CW", "CW"},    {"fm", "FM"},
        {"AM", "AM"},   {"OLIVIA", "OLIVIA"}, {"", "PH"}, {"   ", "PH"},
    };
    for (const auto& [modo, cabrillo_modo] : casi) {
        SCOPED_TRACE(modo);
        const Qso q{{"freq", "14.2"}, {"mode", QString::fromLatin1(modo)}, {"call", "QA1AA"}};
        // Index 0 is the QSO: tag and 1 the frequency, so 2 is the mode. The missing date cannot
        // shift it, because the date stands after the mode.
        EXPECT_EQ(colonne(cabrillo::riga_qso(q, QStringLiteral("QA8CLB"))).value(2), QString::fromLatin1(cabrillo_modo));
    }
    // A one-letter mode still fills its two places.
    EXPECT_TRUE(cabrillo::riga_qso(Qso{{"freq", "14.2"}, {"mode", "c"}, {"call", "QA1AA"}}, QStringLiteral("QA8CLB"))
                    .startsWith(u"QSO:  14200 C  "));
}

TEST(ScriviCabrillo, MissingFieldsTakeTheirDefaultsAndDateAndCallStayEmpty)
{
    // The 18 blanks are 3 that pad 001 to six places, 1 separator, 13 for the empty call and 1
    // more separator. The empty date has no width of its own, which leaves two blanks between PH
    // and 0000.
    EXPECT_EQ(cabrillo::riga_qso(Qso{}, QStringLiteral(" qa8clb ")),
              QStringLiteral("QSO:  14000 PH  0000 QA8CLB        59 001") + QString(18, u' ') + QStringLiteral("59 001"));
    // A date without eight digits and a time shorter than four are written as they are, neither
    // padded nor replaced. A station_callsign of blanks counts as missing, so the header's
    // callsign is used.
    EXPECT_EQ(cabrillo::riga_qso(Qso{{"qso_date", "2024031"}, {"time_on", "12"}, {"call", "qa1aa"},
                                     {"station_callsign", "  "}},
                                 QStringLiteral("QA8CLB")),
              u"QSO:  14000 PH 2024031 12 QA8CLB        59 001    QA1AA         59 001");
}

// A reader splits a QSO line at blanks: every line keeps its ten fields whatever blanks or
// controls a value holds, and a contact without call or date gets no line at all.
TEST(ScriviCabrillo, EveryLineHasItsTenColumnsWhateverTheValuesHold)
{
    // An empty list of columns marks a contact that must get no line. The literal "5\x01" "9" is
    // in two pieces because a hex escape takes in each hex digit that follows, and the 9 would
    // become part of it.
    const struct {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> campi;
        QStringList colonne; // freq, mode, date, time, own call, rst, stx, call, rst, srx
    } casi[] = {
        {"blanks inside the calls",
         {{"call", "qa1 aa"}, {"station_callsign", "QA8CLB /P"}, {"qso_date", "20240315"}},
         {"14000", "PH", "2024-03-15", "0000", "QA8CLB/P", "59", "001", "QA1AA", "59", "001"}},
        {"blanks inside the exchanges",
         {{"call", "QA1AA"}, {"qso_date", "20240315"}, {"stx", "14 MI"}, {"srx", " 5 NN 001 "}},
         {"14000", "PH", "2024-03-15", "0000", "QA8CLB", "59", "14MI", "QA1AA", "59", "5NN001"}},
        {"tabs, line breaks and other controls",
         {{"call", "QA1\tAA\n"}, {"qso_date", "2024\r\n0315"}, {"time_on", "12 34"}, {"rst_sent", "5\x01" "9"},
          {"rst_rcvd", "5 7 9"}, {"mode", "F T8"}, {"srx", "\x1f"}},
         {"14000", "DG", "2024-03-15", "1234", "QA8CLB", "59", "001", "QA1AA", "579", "001"}},
        {"only blanks and controls take the default",
         {{"call", "QA1AA"}, {"qso_date", "20240315"}, {"stx", " \t "}, {"mode", "\x7f"}, {"station_callsign", "\n"}},
         {"14000", "PH", "2024-03-15", "0000", "QA8CLB", "59", "001", "QA1AA", "59", "001"}},
        {"a negative frequency",
         {{"call", "QA1AA"}, {"qso_date", "20240315"}, {"freq", "-14.074"}, {"band", "20m"}},
         {"14000", "PH", "2024-03-15", "0000", "QA8CLB", "59", "001", "QA1AA", "59", "001"}},
        {"without a call", {{"call", " \t"}, {"qso_date", "20240315"}}, {}},
        {"without a date", {{"call", "QA1AA"}, {"qso_date", "\r\n"}}, {}},
    };
    QsoList qsos;
    QList<QStringList> attese;
    for (const auto& c : casi) {
        auto q = make_qso({});
        for (const auto& [k, v] : c.campi)
            q->set(QString::fromLatin1(k), QString::fromLatin1(v));
        // The predicate has to agree with what the text does below: a contact it refuses adds
        // nothing to the expected lines, and the others keep their order.
        EXPECT_EQ(cabrillo::scrivibile(*q), !c.colonne.isEmpty()) << c.nome;
        qsos << q;
        if (!c.colonne.isEmpty())
            attese << c.colonne;
    }
    EXPECT_EQ(cabrillo::non_scrivibili(qsos), 2);
    // The header's callsign is one column too.
    const cabrillo::Intestazione h = cabrillo::Intestazione::predefinita(QStringLiteral("QA8 CLB"));
    // Blanks inside the header's callsign are removed for the QSO lines, so QA8 CLB fills one
    // column as QA8CLB.
    const QStringList righe =
        cabrillo::testo_cabrillo(h, qsos).split(u'\n').filter(QRegularExpression(QStringLiteral("^QSO:")));
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(righe.size(), attese.size());
    for (qsizetype i = 0; i < righe.size(); ++i)
        EXPECT_EQ(colonne(righe[i]), QStringList{"QSO:"} + attese[i]) << righe[i].toStdString();
}

TEST(ScriviCabrillo, LineBreaksInValuesCannotAddLines)
{
    // In a header value each line break becomes a blank, so the forged text stays on the line it
    // came in and \r\n leaves two blanks. In a QSO column blanks and controls are removed instead,
    // which turns the srx below into 7END-OF-LOG:.
    cabrillo::Intestazione h = cabrillo::Intestazione::predefinita(QStringLiteral("QA8CLB\nCALLSIGN: QA0BAD"));
    h.club = QStringLiteral("Club\r\nCALLSIGN: QA0BAD");
    h.location = QStringLiteral("\x1f\x7f");
    h.contest = QStringLiteral("CQ-WW-SSB\nX-INJECTED: 1");
    const QsoList qsos{make_qso({{"call", "QA1AA\nQSO: 14000 CW 2024-01-01 0000 QA0BAD 599 1 QA2BB 599 1"},
                                 {"freq", "14.2"}, {"qso_date", "20240101"}, {"srx", "7\r\nEND-OF-LOG:"}})};
    const QStringList righe = cabrillo::testo_cabrillo(h, qsos).split(u'\n');

    // With LOCATION left out, the count reaches 11 only if there is an OPERATORS line, so
    // predefinita has to fill that in. A line forged through the contest name would raise the
    // total.
    EXPECT_EQ(righe.size(), 15); // 11 header lines, the empty line, 1 QSO line, the end line, ""
    EXPECT_EQ(righe.filter(QRegularExpression(QStringLiteral("^CALLSIGN:"))),
              QStringList{"CALLSIGN: QA8CLB CALLSIGN: QA0BAD"});
    EXPECT_EQ(righe.filter(QRegularExpression(QStringLiteral("^QSO:"))).size(), 1);
    EXPECT_EQ(righe.filter(QRegularExpression(QStringLiteral("^END-OF-LOG:"))).size(), 1);
    EXPECT_EQ(righe.filter(QRegularExpression(QStringLiteral("^LOCATION"))).size(), 0); // only controls: empty
    EXPECT_TRUE(righe.contains(u"CLUB: Club  CALLSIGN: QA0BAD"));
    EXPECT_EQ(cabrillo::callsign_intestazione(QStringLiteral(" \t\r\n ")), QString());
}

TEST_F(ScriviCabrilloFile, WhatWeWriteOurReaderReadsBackAsTheSameContacts)
{
    // The modes are ones that survive the trip: DG is read back as FT8, RY as RTTY and PH as SSB.
    // PSK31 is also written as RY, so the column could not tell it from RTTY.
    const QsoList scritti{
        make_qso({{"call", "qa1aa"}, {"qso_date", "20240315"}, {"time_on", "0930"}, {"band", "40m"},
                  {"freq", "7.074"}, {"mode", "FT8"}, {"rst_sent", "-10"}, {"rst_rcvd", "-12"}}),
        make_qso({{"call", "QA2BB"}, {"qso_date", "20240315"}, {"time_on", "101500"}, {"band", "20m"},
                  {"freq", "14.025"}, {"mode", "CW"}, {"rst_sent", "599"}, {"rst_rcvd", "579"}, {"stx", "014"},
                  {"srx", "123"}, {"station_callsign", "QA8CLB/P"}}),
        make_qso({{"call", "QA3CC"}, {"qso_date", "20240316"}, {"time_on", "2359"}, {"band", "80m"},
                  {"mode", "SSB"}}),                                     // no freq: from the band
        make_qso({{"call", "QA4DD"}, {"qso_date", "20240316"}, {"time_on", "0001"}, {"freq", "144.3"},
                  {"mode", "RTTY"}}),
    };
    cabrillo::Intestazione h = cabrillo::Intestazione::predefinita(QStringLiteral("qa8clb"));
    const QString path = home.file(QStringLiteral("contest.cbr"));
    cabrillo::scrivi_cabrillo(path, h, scritti);

    const QsoList letti = lettori::leggi_cabrillo(path);
    ASSERT_EQ(letti.size(), scritti.size());
    // These are the fields as read, not as logged. The seconds of 101500 are gone, the exchanges
    // 014 and 123 do not come back, and missing reports return as 59. The third contact's 80m was
    // written as 3500 kHz and returns as 3.500, and the fourth gets its band 2m from 144300 kHz.
    const QStringList attesi[] = {
        {"call=QA1AA", "qso_date=20240315", "time_on=0930", "band=40m", "freq=7.074", "mode=FT8", "rst_sent=-10",
         "rst_rcvd=-12", "station_callsign=QA8CLB"},
        {"call=QA2BB", "qso_date=20240315", "time_on=1015", "band=20m", "freq=14.025", "mode=CW", "rst_sent=599",
         "rst_rcvd=579", "station_callsign=QA8CLB"}, // the header's CALLSIGN line wins over the sent call
        {"call=QA3CC", "qso_date=20240316", "time_on=2359", "band=80m", "freq=3.500", "mode=SSB", "rst_sent=59",
         "rst_rcvd=59", "station_callsign=QA8CLB"},
        {"call=QA4DD", "qso_date=20240316", "time_on=0001", "band=2m", "freq=144.300", "mode=RTTY",
         "rst_sent=59", "rst_rcvd=59", "station_callsign=QA8CLB"},
    };
    for (int i = 0; i < letti.size(); ++i)
        EXPECT_EQ(campi(*letti[i]), attesi[i]) << i;
}

TEST_F(ScriviCabrilloFile, AFailedWriteThrowsAndAWriteReplacesAnEarlierExportWhole)
{
    const cabrillo::Intestazione h = cabrillo::Intestazione::predefinita(QStringLiteral("QA8CLB"));
    // Two targets that cannot be opened as a file: one in a folder that was not created, then the
    // home folder itself.
    EXPECT_THROW(cabrillo::scrivi_cabrillo(home.file(QStringLiteral("none/out.cbr")), h, {esempio()}),
                 std::runtime_error);
    EXPECT_THROW(cabrillo::scrivi_cabrillo(home.path(), h, {esempio()}), std::runtime_error);

    // The old content is far longer than the new export, so a write that did not cut the file
    // would leave a tail of x behind.
    const QString path = scrivi(home.file(QStringLiteral("old.cbr")), QByteArray(5000, 'x'));
    cabrillo::scrivi_cabrillo(path, h, {esempio()});
    EXPECT_EQ(leggi(path), cabrillo::bytes_cabrillo(h, {esempio()}));
}

TEST(ScriviCabrillo, ProposedNameIsTheLogStemAndTheContest)
{
    // Just the last suffix is dropped, so 2024.field.adif keeps its inner dot, and blanks in the
    // name stay. With no log open, the empty path gives the stem "contest".
    const std::tuple<const char*, const char*, const char*> casi[] = {
        {"", "CQ-WW-SSB", "contest_CQ-WW-SSB.cbr"},
        {"/home/op/logs/my log.adi", "ARRL-10", "my log_ARRL-10.cbr"},
        {"/home/op/2024.field.adif", "GENERIC", "2024.field_GENERIC.cbr"},
    };
    for (const auto& [log, contest, nome] : casi)
        EXPECT_EQ(cabrillo::nome_proposto(QString::fromUtf8(log), QString::fromLatin1(contest)),
                  QString::fromLatin1(nome));
}
