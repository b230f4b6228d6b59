// The readers of log files from other programs: Cabrillo lines, the tolerant ADIF file
// reader and the choice between them.

#include "core/lettori_log.h"

#include "test_env.h"

#include <QDir>

#include <stdexcept>

using namespace ludrano;
using namespace ludrano::test;

namespace {


// Feeds Cabrillo and ADIF text to the log readers and checks the records that come out. Short
// texts go straight to leggi_cabrillo_testo through the two helpers here; the file tests first
// write bytes under the fixture's home directory and pass the path to leggi_cabrillo, leggi_adif,
// leggi_adif_puro or is_cabrillo. Unusable lines are expected to be skipped without an error,
// while a missing file or a directory makes the readers throw std::runtime_error. The last test
// reads sample logs from the folder given by dati_adif().
QsoList cabrillo(const char* testo)
{
    return lettori::leggi_cabrillo_testo(QString::fromUtf8(testo));
}

// One QSO line of the usual layout with the given frequency and mode tokens.
QsoPtr riga(const QString& freq, const QString& modo)
{
    // The two-argument arg replaces both markers in one pass, so a token that itself contained
    // "%2" would not be expanded again.
    const QsoList l = lettori::leggi_cabrillo_testo(
        QStringLiteral("QSO: %1 %2 2024-03-15 0930 QA8CLB 59 001 QA9XYZ 59 002").arg(freq, modo));
    // Null when the line did not give exactly one record; callers must assert the pointer before
    // they use it.
    return l.size() == 1 ? l[0] : nullptr;
}

} // namespace

TEST(LeggiCabrillo, ReadsTheQsoLinesIntoNineFieldsInOrder)
{
    const QsoList l = cabrillo("START-OF-LOG: 3.0\n"
                               "CALLSIGN: qa8clb\n"
                               "QSO:   7074 DG 2024-03-15 09:30 QA8CLB/P      59 001    qa9xyz        599 001\n"
                               "QSO: 28300 CW 2024-03-15 1001 QA8CLB 599 001 QA7AB\n"
                               "END-OF-LOG:\n");
    // Only the two QSO lines give records; the header and end tags give none.
    ASSERT_EQ(l.size(), 2);
    // The station call comes from the CALLSIGN line, upper-cased, and not from the "QA8CLB/P" sent
    // in the line. The time loses its colon and the date its dashes.
    EXPECT_EQ(campi(*l[0]), QStringList({"call=QA9XYZ", "qso_date=20240315", "time_on=0930", "band=40m",
                                         "freq=7.074", "mode=FT8", "rst_sent=59", "rst_rcvd=599",
                                         "station_callsign=QA8CLB"}));
    // This line stops after the worked call, so the received report falls back to 59 although the
    // mode is CW. The band is empty but its field is still there, which keeps the count at nine.
    EXPECT_EQ(campi(*l[1]), QStringList({"call=QA7AB", "qso_date=20240315", "time_on=1001", "band=", "freq=28.300",
                                         "mode=CW", "rst_sent=599", "rst_rcvd=59", "station_callsign=QA8CLB"}));
}

TEST(LeggiCabrillo, FrequencyTokenGivesBandAndFreq)
{
    struct Caso {
        const char* token;
        const char* banda;
        const char* freq;
    };
    // The token is taken as whole kHz and freq is the same number with the point three digits from
    // the right, padded when short: "5" gives "0.005". The 23-digit token does not fit in a 64-bit
    // integer, yet no digit is lost. A token that is not a whole number leaves band and freq
    // empty.
    const Caso casi[] = {
        {"14230", "20m", "14.230"},  // 14100 is the first key within 200 kHz
        {"28300", "", "28.300"},     // 200 kHz from 28500 is not "less than"
        {"144150", "2m", "144.150"}, {"144500", "", "144.500"}, {"3700", "80m", "3.700"},
        {"14025.5", "", ""},         // not a whole number
        {"1296000", "23cm", "1296.000"}, {"2320100", "13cm", "2320.100"}, {"5357", "60m", "5.357"},
        {"007074", "40m", "7.074"},  // leading zeros
        {"+14000", "20m", "14.000"}, {"5", "", "0.005"}, {"-7000", "", "-7.000"}, {"0", "", "0.000"},
        {"144", "", "0.144"},        // a VHF band designator reads as 144 kHz
        {"99999999999999999999999", "", "99999999999999999999.999"}, // no overflow
        {"14,230", "", ""}, {"1e4", "", ""}, {"+", "", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.token);
        const QsoPtr q = riga(QString::fromLatin1(c.token), QStringLiteral("CW"));
        // The record must exist for every token in the table: an unusable frequency does not cost
        // the contact.
        ASSERT_TRUE(q);
        EXPECT_EQ(q->get(u"band"), QString::fromLatin1(c.banda));
        EXPECT_EQ(q->get(u"freq"), QString::fromLatin1(c.freq));
    }
}

TEST(LeggiCabrillo, ModeTokensGoThroughTheModeTable)
{
    // PH, DG, DIG and RY are translated to another mode name; the remaining tokens come out as
    // they are, in upper case.
    const std::pair<const char*, const char*> casi[] = {
        {"PH", "SSB"}, {"DG", "FT8"}, {"DIG", "FT8"}, {"RY", "RTTY"}, {"cw", "CW"},
        {"fm", "FM"},  {"AM", "AM"},  {"RTTY", "RTTY"}, {"ft4", "FT4"}, {"Ssb", "SSB"},
    };
    for (const auto& [token, modo] : casi) {
        const QsoPtr q = riga(QStringLiteral("14230"), QString::fromLatin1(token));
        ASSERT_TRUE(q) << token;
        EXPECT_EQ(q->get(u"mode"), QString::fromLatin1(modo)) << token;
    }
}

TEST(LeggiCabrillo, LineShapesThatAreKeptOrSkipped)
{
    // The tokens are counted after the "QSO:" tag. Eight are enough, since the eighth is the
    // worked call; a report may follow it, and what comes after that is not needed. A call of two
    // characters drops the line, one of three is kept.
    const QsoList l = cabrillo("QSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001\n"             // 7 tokens: skipped
                               "QSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001 QA1\n"         // 8: report 59
                               "QSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001 QA\n"          // short call: skipped
                               "QSO: 14230 CW 2024-03-15 12:34 QA8CLB 5999 001 qa2bb 5799\n" // cuts
                               "QSO: 14230 CW 2024-03-15 123456 QA8CLB 599 001 QA3CC 599 014 extra tokens\n"
                               "QSO: 14230 CW 20240315\n"                                    // 3 fields
                               "QSO:\n"
                               "QSO: 144300 FM 2024-3-5 0800 QA8CLB 59 JN45 QA4DD 59 JN55\n"
                               "QSO: 14230 CW x y QA8CLB 599 001 QA5EE 599\n"); // dates are not validated
    // Nine lines go in, and the second, fourth, fifth, eighth and ninth are kept. The indexes
    // below count kept lines only, so l[1] is the line with "12:34".
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[0]->get(u"call"), u"QA1");
    EXPECT_EQ(l[0]->get(u"rst_rcvd"), u"59");
    EXPECT_EQ(l[1]->get(u"call"), u"QA2BB");
    EXPECT_EQ(l[1]->get(u"time_on"), u"1234");
    // Reports are cut to their first three characters: "5999" gives 599 and "5799" gives 579.
    EXPECT_EQ(l[1]->get(u"rst_sent"), u"599");
    EXPECT_EQ(l[1]->get(u"rst_rcvd"), u"579");
    // Seconds are cut off, so "123456" ends as 1234.
    EXPECT_EQ(l[2]->get(u"time_on"), u"1234");
    EXPECT_EQ(l[2]->get(u"rst_rcvd"), u"599");
    EXPECT_EQ(l[3]->get(u"band"), u"2m");
    // Only the dashes are taken out. Month and day are not padded, so "2024-3-5" becomes six
    // digits.
    EXPECT_EQ(l[3]->get(u"qso_date"), u"202435");
    EXPECT_EQ(l[3]->get(u"rst_sent"), u"59");
    EXPECT_EQ(l[4]->get(u"call"), u"QA5EE");
    EXPECT_EQ(l[4]->get(u"qso_date"), u"x");
    EXPECT_EQ(l[4]->get(u"time_on"), u"y");
}

TEST(LeggiCabrillo, StationCallsignComesFromTheCallsignLineThatPrecedesTheQso)
{
    // The CALLSIGN value is state carried from line to line: it applies to the QSO lines after it
    // until another CALLSIGN line replaces it. A QSO line read while it is empty uses its own sent
    // call, upper-cased.
    const QsoList l = cabrillo("START-OF-LOG: 3.0\n"
                               "QSO: 14230 CW 2024-03-15 0930 qa8clb/p 599 001 QA1AA 599 001\n"
                               "callsign:   qa0xx  \n"
                               "QSO: 14230 CW 2024-03-15 0931 QA8CLB 599 002 QA2BB 599 002\n"
                               "CALLSIGN:\n" // empty: back to the sent call
                               "QSO: 14230 CW 2024-03-15 0932 QA8CLB 599 003 QA3CC 599 003\n"
                               "CALLSIGN: QA7ZZ:X\n"
                               "QSO: 14230 CW 2024-03-15 0933 QA8CLB 599 004 QA4DD 599 004\n");
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0]->get(u"station_callsign"), u"QA8CLB/P");
    EXPECT_EQ(l[1]->get(u"station_callsign"), u"QA0XX");
    EXPECT_EQ(l[2]->get(u"station_callsign"), u"QA8CLB");
    // Only the first colon ends the tag; a later one belongs to the value.
    EXPECT_EQ(l[3]->get(u"station_callsign"), u"QA7ZZ:X");
}

TEST_F(HomeTest, CabrilloFilesFromTheWildReadWhatTheReaderAcceptsAndNeverCrash)
{
    // DOS line ends, tabs, old Mac line ends, lower-case tags, a BOM, HF and VHF lines.
    const QString dos = scrivi(home.file(QStringLiteral("dos.cbr")),
                               "\xEF\xBB\xBFQSO: 3700 PH 2024-03-15 0930 QA8CLB 59 001 QA1AA 59 001\r\n"
                               "CALLSIGN: QA8CLB\r\n"
                               "QSO:\t432200\tFM\t2024-03-15\t1000\tQA8CLB\t59\tJN45\tQA2BB\t59\tJN55\r\n"
                               "qso: 50100 CW 2024-03-15 1100 QA8CLB 599 001 QA3CC 599 002\r"
                               "QSO: 21300 CW 2024-03-15 1200 QA8CLB\r\n" // missing fields
                               "END-OF-LOG:\r\n");
    const QsoList l = lettori::leggi_cabrillo(dos);
    // The first line counts only if the BOM is dropped before the tag is compared, and the third
    // only if a lone carriage return ends a line and the tag is matched in any case. The line for
    // 21300 has five tokens and is skipped.
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0]->get(u"call"), u"QA1AA");
    EXPECT_EQ(l[0]->get(u"mode"), u"SSB");
    EXPECT_EQ(l[1]->get(u"band"), u"70cm");
    EXPECT_EQ(l[1]->get(u"rst_rcvd"), u"59");
    EXPECT_EQ(l[2]->get(u"band"), u"6m");
    // The CALLSIGN line ends in CR LF, so a carriage return left on its value would reach the
    // later records.
    for (const QsoPtr& q : l)
        EXPECT_FALSE(q->get(u"station_callsign").contains(u'\r'));

    // 2 MB of garbage, with QSO: prefixes and broken UTF-8 scattered through it.
    QByteArray garbage;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes on
    // every run, so a failure can be repeated.
    quint32 x = 12345;
    while (garbage.size() < 2 * 1024 * 1024) {
        x = x * 1103515245u + 12345u;
        // A value from 0 to 12: about one turn in 13 starts a QSO line, one in 13 adds a carriage
        // return, and the others add a single byte from the top eight bits of x.
        const int k = (x >> 16) % 13;
        garbage += k == 0 ? QByteArray("\nQSO: ") : k == 1 ? QByteArray("\r") : QByteArray(1, char(x >> 24));
    }
    const QsoList g = lettori::leggi_cabrillo(scrivi(home.file(QStringLiteral("garbage.cbr")), garbage));
    // How many records the noise gives is not fixed; what is checked is that any record accepted
    // has all nine fields.
    for (const QsoPtr& q : g)
        EXPECT_EQ(q->size(), 9);

    // An empty file is a valid log without records, unlike the missing file and the directory
    // below, which throw.
    EXPECT_TRUE(lettori::leggi_cabrillo(scrivi(home.file(QStringLiteral("vuoto.cbr")), {})).isEmpty());
    EXPECT_THROW(lettori::leggi_cabrillo(home.file(QStringLiteral("assente.cbr"))), std::runtime_error);
    EXPECT_THROW(lettori::leggi_cabrillo(home.path()), std::runtime_error);
}

TEST_F(HomeTest, DispatcherPicksTheReaderByExtensionAndContent)
{
    const QByteArray cbr = "START-OF-LOG: 3.0\nQSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001 QA1AA 599 001\n";
    const QByteArray adi = "<EOH><CALL:5>QA1AA<BAND:3>20m<EOR>";
    // The marker lies beyond the first 200 characters.
    const QByteArray oltre_200 = QByteArray(200, 'x') + "QSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001 QA1AA 599 001\n";
    // The name doubles as the test file's name, so its extension is part of the case. A null campo
    // goes with the rows that expect no record.
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        const char* campo; // a field that tells which reader ran
        int record;
    };
    // With .log or .cbr, in any case, the Cabrillo reader runs whatever the file holds, so ADIF
    // text in "c.LOG" gives nothing. With .adi the ADIF reader runs, so "e.adi" gives nothing
    // either. For .txt the content decides: "a.txt" and "b.txt" differ only in that.
    const Caso casi[] = {
        {"a.txt", cbr, "station_callsign", 1},  {"b.txt", adi, "band", 1}, {"c.LOG", adi, nullptr, 0},
        {"d.CBR", cbr, "station_callsign", 1},  {"e.adi", cbr, nullptr, 0}, {"f", adi, "band", 1},
        {"g.txt", oltre_200, nullptr, 0},       {"h.log", cbr, "station_callsign", 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QsoList l = lettori::leggi_adif(scrivi(home.file(QString::fromLatin1(c.nome)), c.contenuto));
        ASSERT_EQ(l.size(), c.record);
        if (c.campo) {
            EXPECT_TRUE(l[0]->contains(QString::fromLatin1(c.campo)));
        }
    }
    // These two checks use files written by the loop above, so they must stay after it.
    EXPECT_TRUE(lettori::is_cabrillo(home.file(QStringLiteral("a.txt"))));
    EXPECT_FALSE(lettori::is_cabrillo(home.file(QStringLiteral("g.txt"))));
    // Here a missing file or a directory is simply not Cabrillo; it is the reading call at the end
    // of the test that throws.
    EXPECT_FALSE(lettori::is_cabrillo(home.file(QStringLiteral("assente.txt"))));
    EXPECT_FALSE(lettori::is_cabrillo(home.path()));
    // A byte that is not UTF-8 is one Latin-1 character among the 200.
    EXPECT_TRUE(lettori::is_cabrillo(
        scrivi(home.file(QStringLiteral("latin1.txt")), QByteArray(150, '\xE8') + "START-OF-LOG: 3.0\n")));
    // With 150 leading characters the marker starts inside the 200 that are looked at, with 300 it
    // starts beyond them.
    EXPECT_FALSE(lettori::is_cabrillo(
        scrivi(home.file(QStringLiteral("latin1.txt")), QByteArray(300, '\xE8') + "START-OF-LOG: 3.0\n")));
    EXPECT_THROW(lettori::leggi_adif(home.file(QStringLiteral("assente.adi"))), std::runtime_error);
}

TEST_F(HomeTest, TolerantAdifReaderTakesBothRoads)
{
    const auto leggi = [&](const char* nome, const QByteArray& bytes) {
        return lettori::leggi_adif_puro(scrivi(home.file(QString::fromLatin1(nome)), bytes));
    };
    // The strict road: every record is taken, also one without a call, and nothing is fixed up.
    const QsoList rigoroso = leggi("rigoroso.adi", "<ADIF_VER:5>3.1.4<EOH><CALL:5>QA1AA<PROGRAMID:3>XYZ<EOR>"
                                                   "<NAME:3>Bob<EOR>"
                                                   "<CALL:5>QA2BB<APP_LOTW_X:1>1<QSL_RCVD:1>Y<EOR>");
    ASSERT_EQ(rigoroso.size(), 3);
    // PROGRAMID is a header field and is left out even though it stands inside the record.
    EXPECT_EQ(campi(*rigoroso[0]), QStringList({"call=QA1AA"}));
    EXPECT_EQ(campi(*rigoroso[1]), QStringList({"name=Bob"}));
    // The record has an APP_LOTW field and QSL_RCVD, which on the other road would produce
    // lotw_qsl_rcvd.
    EXPECT_FALSE(rigoroso[2]->contains(u"lotw_qsl_rcvd"));

    // A length not closed by '>' sends its record to the field-by-field reading: records
    // without a call are dropped, an empty first value gives way, LoTW fix-ups run.
    const QsoList proprio = leggi("proprio.adi", "<EOH><CALL:5>QA1AA<MODE:0><MODE:2>CW<APP_LOTW_X:1>1"
                                                 "<QSL_RCVD:1>y<QSLRDATE:10> 20240305 <X:4 junk<EOR>"
                                                 "<NAME:3>Bob<X:4 junk<EOR>"
                                                 "<call:5>QA2BB<X:4 junk<lotw_qsl_rcvd:1>v<PROGRAMID:3>XYZ<EOR>");
    ASSERT_EQ(proprio.size(), 2);
    // The empty MODE is replaced by the later CW. The APP_LOTW field marks the record as coming
    // from LoTW, so qsl_rcvd and qslrdate are copied to their lotw_ fields, the "y" as "Y"; the
    // originals stay. The declared date length of 10 covers both blanks, which are then trimmed.
    // The broken X field leaves no trace.
    EXPECT_EQ(campi(*proprio[0]), QStringList({"call=QA1AA", "mode=CW", "app_lotw_x=1", "qsl_rcvd=y",
                                               "qslrdate=20240305", "lotw_qsl_rcvd=Y", "lotw_qslrdate=20240305"}));
    // A received status of "v" becomes "Y" here without any APP_LOTW field. The fields after the
    // broken one are still read, and PROGRAMID is again left out.
    EXPECT_EQ(campi(*proprio[1]), QStringList({"call=QA2BB", "lotw_qsl_rcvd=Y"}));

    // No header: read from the first character. An empty body: no record.
    EXPECT_EQ(leggi("senza_eoh.adi", "<CALL:5>QA1AA<EOR><CALL:5>QA2BB<EOR>").size(), 2);
    EXPECT_TRUE(leggi("vuoto.adi", "<ADIF_VER:5>3.1.4<EOH>\n").isEmpty());
    EXPECT_TRUE(leggi("zero.adi", {}).isEmpty());
    EXPECT_THROW(lettori::leggi_adif_puro(home.file(QStringLiteral("assente.adi"))), std::runtime_error);
    EXPECT_THROW(lettori::leggi_adif_puro(home.path()), std::runtime_error);
}

TEST(LeggiAdifPuro, RealFilesFromOtherLoggersGiveTheirRecordCount)
{
    const std::pair<const char*, int> file[] = {
        {"ADIF_316_test_QSOs_2025_08_27.adi", 6191}, {"Log4OM.adi", 122}, {"N3FJP-AClogAdif.adi", 438},
        {"lotwreport.adi", 438}, {"qrz.adi", 931}, {"skcc-logger.adi", 15},
    };
    for (const auto& [nome, record] : file) {
        const QString path = QDir(dati_adif()).filePath(QString::fromLatin1(nome));
        // This goes through the choosing reader; the .adi extension sends these files to the ADIF
        // side.
        const QsoList l = lettori::leggi_adif(path);
        // A wrong count is reported and the remaining files are still read, whereas the ASSERT
        // below ends the test at the first record that carries a header field.
        EXPECT_EQ(l.size(), record) << nome;
        for (const QsoPtr& q : l)
            ASSERT_FALSE(q->contains(u"programid") || q->contains(u"adif_ver")) << nome;
    }
}
