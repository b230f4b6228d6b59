// Merging log files: reading, the station callsign, both duplicate rules, sorting, the file.

#include "core/unione.h"

#include "test_env.h"

#include <QDir>

#include <ctime>

using namespace ludrano;
using namespace ludrano::test;

namespace {

QsoPtr rec(const char* call, const char* data, const char* ora, const char* banda = "20M", const char* modo = "SSB")
{
    auto q = make_qso({{"call", QString::fromLatin1(call)}, {"qso_date", QString::fromLatin1(data)}});
    // An empty time leaves time_on absent instead of storing an empty value; the "no time is
    // midnight" case needs the field to be missing.
    if (*ora)
        q->set(u"time_on", QString::fromLatin1(ora));
    q->set(u"band", QString::fromLatin1(banda));
    q->set(u"mode", QString::fromLatin1(modo));
    return q;
}

// Runs the merge on files written in the test's home folder and records what the two callbacks
// receive. Both lists grow with each run inside a test, so a test that runs the merge again clears
// the list it is about to check.
class Unione : public HomeTest {
protected:
    QString file(const char* nome, const QByteArray& testo) { return scrivi(home.file(QString::fromLatin1(nome)), testo); }

    // The run with answers recorded: the chooser answers `risposta`.
    unione::Esito esegui(const QStringList& files, std::optional<QString> risposta = std::nullopt,
                         unione::Opzioni o = {})
    {
        unione::Domande d;
        d.file_non_letti = [this](const QStringList& e) { avvisi << e; };
        // Keeps the list offered to the chooser, so a test can tell whether the question was asked
        // at all; nullopt stands for a user who gives no answer.
        d.scegli_callsign = [this, risposta](const QList<unione::CallsignFile>& c) {
            chiesto << c;
            return risposta;
        };
        return unione::unisci(files, o, d);
    }
    QList<QStringList> avvisi;
    QList<QList<unione::CallsignFile>> chiesto;
};

// a.adi: 3 contacts of QA8CLB; b.adi: 2 more, the first the same contact as a.adi's second.
const QByteArray kA = "<ADIF_VER:5>3.1.4 <EOH>\n"
                      "<CALL:5>QA1AA <QSO_DATE:8>20240302 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB "
                      "<STATION_CALLSIGN:6>QA8CLB <EOR>\n"
                      "<CALL:5>QA2BB <QSO_DATE:8>20240301 <TIME_ON:4>0900 <BAND:3>40M <MODE:2>CW <EOR>\n"
                      "<CALL:5>QA3CC <QSO_DATE:8>20240303 <TIME_ON:4>0800 <BAND:3>20M <MODE:3>FT8 <EOR>\n";
// The lower-case call, band, mode and station are deliberate: they must still match a.adi's
// upper-case ones. The time differs too, 1730 against 0900, because the exact rule looks at the
// day and not the hour.
const QByteArray kB = "<CALL:5>qa2bb <QSO_DATE:8>20240301 <TIME_ON:4>1730 <BAND:3>40m <MODE:2>cw "
                      "<STATION_CALLSIGN:6>qa8clb <EOR>\n"
                      "<CALL:5>QA4DD <QSO_DATE:8>20240228 <TIME_ON:6>235959 <BAND:3>15M <MODE:3>SSB <EOR>\n";

} // namespace

TEST_F(Unione, MergesRealFilesDropsTheExactDuplicateAndSorts)
{
    // In each file only the first record carries a station callsign, and b.adi's is in lower case.
    // That is enough for a uniform QA8CLB, so the chooser is never called. The counts run 3 + 2 =
    // 5 read, 1 duplicate removed, 4 left.
    const auto e = esegui({file("a.adi", kA), file("b.adi", kB)});
    EXPECT_TRUE(e.completato);
    EXPECT_EQ(e.righe, (QStringList{"OK a.adi: 3 QSO  STATION=QA8CLB", "OK b.adi: 2 QSO  STATION=QA8CLB",
                                    "STATION_CALLSIGN uniforme: QA8CLB", "QSO totali: 5", "Dupe esatti rimossi: 1",
                                    "RISULTATO: 4 QSO finali (rimossi: 1)"}));
    EXPECT_TRUE(chiesto.isEmpty());
    EXPECT_TRUE(avvisi.isEmpty());
    // The first of each key stays (a.adi's 09:00, not b.adi's 17:30), then date/time order.
    EXPECT_EQ(calls(e.qsos), (QStringList{"QA4DD", "QA2BB", "QA1AA", "QA3CC"}));
    EXPECT_EQ(e.qsos[1]->get(u"time_on"), "0900");
    EXPECT_EQ(e.letti, 5);
    EXPECT_EQ(e.rimossi(), 1);
}

TEST_F(Unione, UnsortedKeepsFileOrderAndMixesCabrilloFiles)
{
    const QByteArray cbr = "START-OF-LOG: 3.0\nCALLSIGN: QA8CLB\n"
                           "QSO: 14025 CW 2024-03-01 0700 QA8CLB 599 001 QA9ZZ 599 002\nEND-OF-LOG:\n";
    unione::Opzioni o;
    o.ordina = false;
    // A ".txt" whose content is Cabrillo is read as Cabrillo.
    const auto e = esegui({file("b.adi", kB), file("contest.txt", cbr)}, std::nullopt, o);
    ASSERT_TRUE(e.completato);
    // Without sorting, the records follow the order of the files given: QA4DD stays second
    // although its date, 20240228, is the earliest. The call qa2bb also keeps its lower case, so
    // the merge does not rewrite it.
    EXPECT_EQ(calls(e.qsos), (QStringList{"qa2bb", "QA4DD", "QA9ZZ"}));
    EXPECT_EQ(e.righe.value(1), "OK contest.txt: 1 QSO  STATION=QA8CLB");
    // The QSO line gives only the frequency 14025; the band is derived from it.
    EXPECT_EQ(e.qsos[2]->get(u"band"), "20m");
}

TEST_F(Unione, StationCallsignChoice)
{
    const QByteArray senza = "<CALL:4>K1AA <QSO_DATE:8>20240305 <EOR>\n";
    const QString a = file("a.adi", kA);
    const QString b = file("b.adi", "<CALL:4>K2BB <STATION_CALLSIGN:5>qx0ab <EOR>\n");
    const QString n1 = file("n1.adi", senza);
    const QString n2 = file("n2.adi", "<CALL:4>K3CC <QSO_DATE:8>20240306 <EOR>\n");

    // Two stations: the chooser gets every file's callsign and its answer goes everywhere.
    auto e = esegui({a, b}, QStringLiteral("QA8CLB/P"));
    ASSERT_EQ(chiesto.size(), 1);
    // The chooser sees base names and upper-case callsigns: qx0ab in the file is offered as QX0AB.
    EXPECT_EQ(chiesto[0], (QList<unione::CallsignFile>{{"a.adi", "QA8CLB"}, {"b.adi", "QX0AB"}}));
    // Rows 0 and 1 are the OK rows of the two files, so the station rows start at index 2.
    EXPECT_EQ(e.righe.mid(2, 2), (QStringList{"ATTENZIONE callsign difformi: QA8CLB | QX0AB", "  Callsign scelto: QA8CLB/P"}));
    // The answer replaces a callsign already present, as in a.adi's first record, and fills in the
    // records that had none.
    for (const QsoPtr& q : e.qsos)
        EXPECT_EQ(q->get(u"station_callsign"), "QA8CLB/P");

    // One station and a file without one: asked as well.
    chiesto.clear();
    e = esegui({a, n1}, QStringLiteral("QA8CLB"));
    ASSERT_EQ(chiesto.size(), 1);
    EXPECT_EQ(e.righe.value(2), "ATTENZIONE callsign difformi: QA8CLB | ?");
    // n1's contact of 20240305 sorts after a.adi's latest, 20240303, so the last record is the one
    // that came in without a station.
    EXPECT_EQ(e.qsos.last()->get(u"station_callsign"), "QA8CLB");

    // No station anywhere: listed twice, and with no answer the records stay without one.
    chiesto.clear();
    e = esegui({n1, n2});
    EXPECT_EQ(e.righe.value(2), "ATTENZIONE callsign difformi: ? | ?");
    // With no answer there is no "Callsign scelto" row, and the total follows the warning
    // directly.
    EXPECT_EQ(e.righe.value(3), "QSO totali: 2");
    for (const QsoPtr& q : e.qsos)
        EXPECT_FALSE(q->contains(u"station_callsign"));
    // A file without a callsign adds nothing to the distinct ones, so two such files give an empty
    // list.
    EXPECT_TRUE(unione::callsign_distinti(chiesto.value(0)).isEmpty());
}

TEST_F(Unione, UnreadableFilesAreReportedAndTheRestMerged)
{
    const QString manca = home.file("manca.adi");
    auto e = esegui({file("a.adi", kA), manca, file("b.adi", kB)});
    ASSERT_EQ(e.errori.size(), 1);
    ASSERT_EQ(avvisi.size(), 1);
    EXPECT_EQ(avvisi[0], e.errori);
    // The error row takes the place of the failed file, between the OK rows of a.adi and b.adi.
    EXPECT_EQ(e.righe.value(1), "ERRORE " + e.errori[0]);
    EXPECT_TRUE(e.errori[0].startsWith("manca.adi: ")) << e.errori[0].toStdString();
    // The reason after the file name is only required to be present; its wording is not fixed
    // here.
    EXPECT_GT(e.errori[0].size(), QString("manca.adi: ").size());
    EXPECT_TRUE(e.completato);
    // The two readable files still merge in full: 3 + 2 contacts less the shared one.
    EXPECT_EQ(e.qsos.size(), 4);

    // Nothing read: no result, so nothing can replace the open log.
    avvisi.clear();
    e = esegui({manca, home.file("manca.cbr")});
    EXPECT_FALSE(e.completato);
    // Both failures arrive in a single call of the callback, not one call for each file.
    EXPECT_EQ(avvisi.value(0).size(), 2);
    // The run stops after the two error rows, with no totals and no result row.
    EXPECT_EQ(e.righe.size(), 2);

    // Files that hold no contact (a text that is no log, an empty file) are reported the same
    // way: alone they give no result, which would replace the open log with nothing.
    avvisi.clear();
    const QString testo = file("lettera.adi", "Dear operator, thanks for the contact.\n");
    const QString vuoto = file("vuoto.adi", "");
    e = esegui({testo, vuoto});
    EXPECT_FALSE(e.completato);
    EXPECT_EQ(avvisi.value(0),
              (QStringList{"lettera.adi: il file non contiene alcun QSO", "vuoto.adi: il file non contiene alcun QSO"}));
    e = esegui({testo, file("a.adi", kA)});
    EXPECT_TRUE(e.completato);
    EXPECT_EQ(e.qsos.size(), 3);
}

TEST(UnioneRegole, DuplicatesWithinTheTolerance)
{
    struct Caso {
        const char* nome;
        QsoPtr primo, secondo;
        const char* tolleranza;
        // Records left out of the two, so the number removed must be 2 - tenuti.
        int tenuti;
    };
    // The limit is inclusive: 120000 and 120100 are 60 s apart and merge at 60, while 120101 makes
    // 61 and both stay. Typed " 30 " is read as 30, so contacts a minute apart both stay. Contacts
    // on different days stay even one second apart, as 235959 and 000000 do.
    const Caso casi[] = {
        {"60 s apart", rec("K1AA", "20240302", "120000"), rec("K1AA", "20240302", "120100"), "60", 1},
        {"61 s apart", rec("K1AA", "20240302", "120000"), rec("K1AA", "20240302", "120101"), "60", 2},
        {"not a number counts as 60", rec("K1AA", "20240302", "1200"), rec("K1AA", "20240302", "1201"), "abc", 1},
        {"tolerance as typed", rec("K1AA", "20240302", "1200"), rec("K1AA", "20240302", "1201"), " 30 ", 2},
        {"key trimmed, any case", rec("K1AA", "20240302", "1200", "20m", "ssb"),
         rec(" k1aa ", "20240302", "120030", " 20M", "SSB"), "60", 1},
        {"other band", rec("K1AA", "20240302", "1200"), rec("K1AA", "20240302", "1200", "40M"), "60", 2},
        {"date not 8 characters", rec("K1AA", "2024032", "1200"), rec("K1AA", "2024032", "1200"), "60", 2},
        {"no time is midnight", rec("K1AA", "20240302", ""), rec("K1AA", "20240302", "000045"), "60", 1},
        {"invalid date has no seconds", rec("K1AA", "20241340", "1200"), rec("K1AA", "20241340", "1200"), "60", 2},
        {"midnight across days", rec("K1AA", "20240302", "235959"), rec("K1AA", "20240303", "000000"), "60", 2},
    };
    for (const Caso& c : casi) {
        QsoList l{c.primo, c.secondo};
        const qsizetype rimossi = unione::rimuovi_dupe_tolleranza(l, unione::tolleranza_sec(QString::fromLatin1(c.tolleranza)));
        EXPECT_EQ(l.size(), c.tenuti) << c.nome;
        EXPECT_EQ(rimossi, 2 - c.tenuti) << c.nome;
        EXPECT_EQ(l[0], c.primo) << c.nome;
    }
}

TEST(UnioneRegole, ToleranceIsCountedInUtcAcrossDaylightSaving)
{
    // 01:59:30 and 03:00:10 UTC are 61 minutes apart, whatever the computer's zone.
    const QByteArray tz = qgetenv("TZ");
    // On this date clocks in Rome jump from 02:00 to 03:00. Read as local times, 01:59:30 and
    // 03:00:10 would be only 40 s apart, and the 60 s tolerance would drop one.
    qputenv("TZ", "Europe/Rome");
    // Makes the C library take up the new TZ value; the same call is needed after the variable is
    // put back.
    tzset();
    QsoList l{rec("K1AA", "20240331", "015930"), rec("K1AA", "20240331", "030010")};
    EXPECT_EQ(unione::rimuovi_dupe_tolleranza(l, 60), 0);
    // Midnight UTC of that day is 1709337600, and 12:34 adds 45240 seconds.
    EXPECT_EQ(unione::utc_sec(*rec("K1AA", "20240302", "1234")), 1709382840);
    // A null value means TZ was not set before, so it is removed again instead of being left
    // empty.
    tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", tz);
    tzset();
}

TEST(UnioneRegole, ExactRuleKeepsTheFirstOfTheDayIgnoringTime)
{
    const QsoPtr mattina = rec("K1AA", "20240302", "1000");
    // The second record matches the first once blanks and case are ignored, despite the eight
    // hours between them; the third differs only by its day.
    QsoList l{mattina, rec("k1aa", " 20240302 ", "1800", "20m", "ssb"), rec("K1AA", "20240303", "1000")};
    EXPECT_EQ(unione::rimuovi_dupe_esatti(l), 1);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], mattina);
    EXPECT_EQ(l[1]->get(u"qso_date"), "20240303");
}

TEST(UnioneRegole, NamesAndListTags)
{
    EXPECT_EQ(unione::nome_base("  ", QDate(2024, 3, 2)), "MERGED_20240302");
    EXPECT_EQ(unione::nome_base(" contest ", QDate(2024, 3, 2)), "contest");
    // The tag follows the extension alone, in any case, and these paths need not exist. A .txt is
    // tagged [ADIF] here even though the merge reads one as Cabrillo when its content is.
    EXPECT_EQ(unione::tipo_file("/d/a.LOG"), "[CBR]");
    EXPECT_EQ(unione::tipo_file("/d/a.Cbr"), "[CBR]");
    EXPECT_EQ(unione::tipo_file("/d/b.txt"), "[ADIF]");
    EXPECT_EQ(unione::tipo_file("/d/noext"), "[ADIF]");
}

TEST(UnioneRegole, MergedFileBytes)
{
    // The record's own programid is a header field and the band is blank, so neither is written;
    // the other fields keep their order.
    auto q = make_qso({{"call", "QA1AA"}, {"programid", "X"}, {"qso_date", "20240302"}, {"band", " "},
                       {"time_on", "1200"}, {"comment", "città"}});
    const QByteArray b = unione::bytes_adif_unito({q});
    const qsizetype riga1 = b.indexOf('\n');
    EXPECT_TRUE(b.startsWith("ADIF_VEK 2.3_BETA - ADIF log written ")); // text first: a header for any reader
    EXPECT_FALSE(b.left(riga1).contains('<'));
    // Lengths count characters, not bytes: città is written with 5, though its UTF-8 form takes 6
    // bytes.
    EXPECT_EQ(b.mid(riga1 + 1),
              QByteArray("<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n\n"
                         "<CALL:5>QA1AA <QSO_DATE:8>20240302 <TIME_ON:4>1200 <COMMENT:5>città <EOR>\n"));
}
