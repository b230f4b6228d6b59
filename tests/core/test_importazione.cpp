// The file imports without their windows: duplicate key, add and replace, the common sort,
// the preview's figures and the texts of the messages.

#include "core/importazione.h"

#include "config.h"
#include "core/lettori_log.h"
#include "test_env.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <ctime>

using namespace ludrano;
using namespace ludrano::importazione;
using namespace ludrano::test;

namespace {

// Fills the five fields that make up the duplicate key. Band and mode have fixed defaults, so two
// calls that differ in time alone test the block and nothing else.
QsoPtr qso(const char* call, const char* date, const char* time, const char* band = "20m", const char* mode = "SSB")
{
    return make_qso({{"call", QString::fromUtf8(call)},
                     {"band", QString::fromUtf8(band)},
                     {"mode", QString::fromUtf8(mode)},
                     {"qso_date", QString::fromUtf8(date)},
                     {"time_on", QString::fromUtf8(time)}});
}

// Runs a test body in another local time zone, restoring the previous one after.
class FusoOrario {
public:
    // The old value and whether it existed are read before the body overwrites TZ. Both are
    // needed, because qgetenv gives an empty array for an unset variable as well as for an empty
    // one.
    explicit FusoOrario(const char* tz) : m_era(qgetenv("TZ")), m_aveva(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    // Runs also when an ASSERT leaves the test early, so the zone can't leak into later tests. TZ
    // belongs to the whole process, so nothing else may depend on local time while this object
    // lives.
    ~FusoOrario()
    {
        if (m_aveva)
            qputenv("TZ", m_era);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_era;
    bool m_aveva;
};

} // namespace

TEST(ChiaveDup, NormalisesTheFieldsAndCountsTwoMinuteBlocksInUtc)
{
    const ChiaveDup k =
        chiave_dup(*make_qso({{"call", " qa1aa "}, {"band", "20M"}, {"mode", "ssb"}, {"qso_date", "20240302"},
                              {"time_on", "1234"}}));
    EXPECT_EQ(k.call, u"QA1AA");
    EXPECT_EQ(k.band, u"20m");
    EXPECT_EQ(k.mode, u"SSB");
    // Midnight of 2024-03-02 is block 14244480; 12:34 is 45240 seconds later, which is 377 blocks
    // more.
    EXPECT_EQ(k.blocco, 14244857); // 1709382840 / 120
    EXPECT_EQ(chiave_dup(Qso()), (ChiaveDup{"", "", "", 0}));

    // The valid rows show that date and time are trimmed, that a four digit time gets zero seconds
    // and that blocks start on even minutes: 120155 is in 14244840, 120200 already in 14244841.
    // The others, such as a seven digit date, 30 February, hour 24, minute or second 60 or the
    // year 0, give 0 instead of an error. The first two minutes of 1970 give 0 as well, so 0 alone
    // doesn't prove that a date is bad.
    const std::tuple<const char*, const char*, qint64> casi[] = {
        {"20240302", "120155", 14244840}, {"20240302", "120200", 14244841}, {"20240302", "120205", 14244841},
        {"20240302", "120359", 14244841}, {"20240302", "1234", 14244857},   {" 20240302 ", " 123400 ", 14244857},
        {"20240302", "12345678", 14244857}, // cut to six
        {"20240302", "", 14244480},         // midnight
        {"19700101", "000000", 0},          {"19700101", "000200", 1},
        {"19691231", "235959", -1},         // rounded down, not toward zero
        {"20240229", "000000", 14243040},   // a leap day
        {"2024032", "1234", 0},             {"202403021", "1234", 0},    {"20230229", "1200", 0},
        {"20241301", "1200", 0},            {"20240230", "1200", 0},     {"2024030a", "1200", 0},
        {"20240302", "2400", 0},            {"20240302", "1260", 0},     {"20240302", "123460", 0},
        {"20240302", "12:34", 0},           {"00000101", "1200", 0},     {"2024-3-2", "1200", 0},
    };
    for (const auto& [data, ora, blocco] : casi)
        EXPECT_EQ(blocco_120s(QString::fromLatin1(data), QString::fromLatin1(ora)), blocco) << data << " " << ora;
}

TEST(ChiaveDup, BlockAgreesWithUtcDateArithmeticAcrossTheCalendar)
{
    // Starting before 1970 makes the first part of the run negative, and 20000 steps of 263117
    // seconds reach the year 2066. The run crosses 1900, which has no leap day, and 2000, which
    // has one. The extra 3917 seconds change the time of day at every step.
    QDateTime t(QDate(1899, 12, 25), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < 20000; ++i, t = t.addSecs(3 * 86400 + 3917)) {
        const qint64 s = t.toSecsSinceEpoch();
        // C++ division drops the fraction toward zero, so negative seconds need this form to round
        // down: -1 gives -((1 + 119) / 120) = -1, where a plain division would give 0.
        const qint64 atteso = s >= 0 ? s / 120 : -((-s + 119) / 120);
        ASSERT_EQ(blocco_120s(t.toString(QStringLiteral("yyyyMMdd")), t.toString(QStringLiteral("HHmmss"))), atteso)
            << t.toString(Qt::ISODate).toStdString();
    }
}

TEST(ChiaveDup, DaylightSavingChangesNeitherLoseNorDoubleAContact)
{
    FusoOrario roma("Europe/Rome");
    // 02:30 doesn't exist in Rome on this day, so an invalid date proves that the new TZ reached
    // Qt. Without the zone the checks below could pass even if local time were used.
    ASSERT_FALSE(QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid()); // the zone is in force
    // Stored times are UTC. On 2024-03-31 Rome skips 02:00-03:00 local time, on 2024-10-27
    // it lives 02:00-03:00 twice: read as local time, these contacts would be lost or merged.
    EXPECT_EQ(blocco_120s(u"20240331", u"023000"), 1711852200 / 120);
    EXPECT_EQ(blocco_120s(u"20241027", u"020000"), 1729994400 / 120);
    // In March the times are an hour apart, so moving the missing 02:01 by one hour would land on
    // 01:01 or 03:01 and look like a duplicate. In October 00:30 and 01:30 UTC are both 02:30 on a
    // Rome clock.
    const QsoList letti = {qso("QA1AA", "20240331", "020100"), qso("QA1AA", "20240331", "030100"),
                           qso("QA1AA", "20240331", "010100"), qso("QA1AA", "20241027", "003000"),
                           qso("QA1AA", "20241027", "013000"), qso("QA1AA", "20241027", "023000")};
    const Esito e = applica_import({}, letti, {Modo::Sostituisci, true});
    EXPECT_EQ(e.importati, 6);
    EXPECT_EQ(e.saltati, 0);

    // The same contacts again are each recognised, none twice and none missed.
    const Esito di_nuovo = applica_import(e.log, letti, {Modo::Aggiungi, true});
    EXPECT_EQ(di_nuovo.importati, 0);
    EXPECT_EQ(di_nuovo.saltati, 6);
}

TEST(ApplicaImport, ModesAndDuplicateSkipping)
{
    const QsoPtr a = qso("QA1AA", "20240302", "1200"), b = qso("QA2BB", "20240302", "1300");
    // The same contact as a in another spelling: 43200 / 120 is 360 and 43290 / 120 is 360.75, cut
    // to 360, so 12:00:00 and 12:01:30 share a block.
    const QsoPtr a_di_nuovo = qso(" qa1aa ", "20240302", "120130", "20M", "ssb");
    const QsoPtr c = qso("QA3CC", "20240303", "0900"), c_di_nuovo = qso("QA3CC", "20240303", "0901");
    const QsoList log = {a, b};
    const QsoList letti = {a_di_nuovo, c, c_di_nuovo};
    struct Caso {
        Modo modo;
        bool salta;
        QsoList atteso;
        int saltati;
    };
    // When adding with skipping, a_di_nuovo meets a in the log and c_di_nuovo meets c, accepted
    // from the same file just before, so the known keys have to grow during the run. When
    // replacing, the old log plays no part and a_di_nuovo stays.
    const Caso casi[] = {
        {Modo::Aggiungi, true, {a, b, c}, 2},
        {Modo::Aggiungi, false, {a, b, a_di_nuovo, c, c_di_nuovo}, 0},
        {Modo::Sostituisci, true, {a_di_nuovo, c}, 1}, // repeats inside the file still go
        {Modo::Sostituisci, false, letti, 0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << (k.modo == Modo::Aggiungi ? "add" : "replace") << " " << k.salta);
        const Esito e = applica_import(log, letti, {k.modo, k.salta});
        EXPECT_EQ(e.log, k.atteso); // the same record objects, not copies
        EXPECT_EQ(e.saltati, k.saltati);
        EXPECT_EQ(e.importati, letti.size() - k.saltati);
        EXPECT_TRUE(e.cambiato);
    }
    EXPECT_EQ(log, (QsoList{a, b})); // the caller's log is left alone

    const Esito nulla = applica_import(log, {a_di_nuovo}, {Modo::Aggiungi, true});
    EXPECT_FALSE(nulla.cambiato);
    EXPECT_EQ(nulla.log, log);
}

TEST(ApplicaImport, TheRuleIsAFixedBlockNotAToleranceAndUndatedContactsShareBlockZero)
{
    // Of nine records six stay. 120155 and 120205 are ten seconds apart but in different blocks;
    // 120200 and 120359 are 119 seconds apart and share one, so the second goes. The three QA3CC
    // have an empty or bad date and get block 0 whatever their time, so the first alone remains.
    const QsoList letti = {qso("QA1AA", "20240302", "120155"), qso("QA1AA", "20240302", "120205"), // two blocks
                           qso("QA2BB", "20240302", "120200"), qso("QA2BB", "20240302", "120359"), // one block
                           qso("QA2BB", "20240302", "120359", "40m"), qso("QA2BB", "20240302", "120359", "20m", "CW"),
                           qso("QA3CC", "", "1200"), qso("QA3CC", "2024030", "1300"), qso("QA3CC", "20240230", "1400")};
    const Esito e = applica_import({}, letti, {Modo::Sostituisci, true});
    EXPECT_EQ(calls(e.log), QStringList({"QA1AA", "QA1AA", "QA2BB", "QA2BB", "QA2BB", "QA3CC"}));
    EXPECT_EQ(e.log[4]->get(u"mode"), u"CW");
    EXPECT_EQ(e.saltati, 3);
}

TEST(OrdinaImport, SortsStablyByTrimmedDateAndPaddedTime)
{
    QsoList log = {qso("E", "20240302", "1000"), qso("D", "20240302", "093015"), qso("C", "20240302", "0930"),
                   qso("F", " 20240301 ", " 2359 "), qso("A", "", "1200"), qso("G", "20240302", "093000"),
                   qso("B", "", "0800")};
    ordina_import(log);
    // Undated first; 0930 and 093000 are equal and keep their order.
    EXPECT_EQ(calls(log), QStringList({"B", "A", "F", "C", "G", "D", "E"}));
}

TEST(OrdinaImport, AgreesWithTheTextOrderForEveryFormOfDateAndTime)
{
    // Usual and unusual forms mixed, checked against the rule written plainly on copies.
    const char* date[] = {"20240302", "20240301", " 20240302", "2024030", "", "2024-03-02", "20240302x", "19991231"};
    // Odd times aren't rejected here as they are for the block, they are ordered as text: 9
    // becomes 900000, and 12:34 becomes 12:340, after 123400, because a colon sorts after the
    // digits.
    const char* ore[] = {"1234", "123400", "12345678", "0930", "093015", "", "12:34", " 0930 ", "9", "1234ab"};
    QsoList log;
    // The row number is the call, so comparing the calls at the end compares the whole order, ties
    // included. The factor 7 shares no divisor with the eight dates, so any eight consecutive rows
    // use each date once.
    for (int i = 0; i < 400; ++i)
        log.append(qso(QByteArray::number(i).constData(), date[(i * 7) % std::size(date)],
                       ore[(i * 11 + i / 3) % std::size(ore)]));
    QsoList atteso = log;
    // leftJustified fills up with zeros but doesn't cut here, so 12345678 keeps its eight
    // characters and sorts after 123400, whereas the block calculation cuts it to six.
    const auto chiave = [](const QsoPtr& q) {
        return std::pair(q->get(u"qso_date").trimmed(), q->get(u"time_on").trimmed().leftJustified(6, u'0'));
    };
    std::stable_sort(atteso.begin(), atteso.end(),
                     [&](const QsoPtr& a, const QsoPtr& b) { return chiave(a) < chiave(b); });
    ordina_import(log);
    EXPECT_EQ(calls(log), calls(atteso));
}

TEST(Anteprima, FiguresOfThePreview)
{
    QsoList l = {
        make_qso({{"call", "qa1aa"}, {"qso_date", "20240305"}, {"band", "20M"}, {"mode", "ssb"},
                  {"gridsquare", "JN45"}, {"lotw_qsl_rcvd", "y"}}),
        make_qso({{"call", "QA1AA"}, {"qso_date", " 20240301 "}, {"band", "40m"}, {"mode", "CW"}}),
        make_qso({{"call", "QA2BB"}, {"qso_date", "2024030"}, {"band", "20m"}, {"mode", "CW"},
                  {"gridsquare", "JN55"}, {"lotw_qsl_rcvd", "V"}}),
        make_qso({{"name", "no call"}, {"qso_date", "20240302"}, {"band", " "}, {"mode", ""}}),
    };
    const Anteprima a = calcola_anteprima(l, u"<ADIF_VER:5>3.1.4 <ProgramID:7> Log4OM <EOH>");
    EXPECT_EQ(a.totale, 4);
    EXPECT_EQ(a.testo_periodo(), QStringLiteral("01/03/2024 → 05/03/2024"));
    EXPECT_EQ(a.stazioni, 2); // case folded, the record without a call is no station
    EXPECT_EQ(a.testo_con_locatore(), u"2 (50%)");
    EXPECT_EQ(a.lotw_confermati, 1);
    EXPECT_EQ(a.origine, u"Log4OM");
    EXPECT_EQ(Anteprima::testo_conteggi(a.bande), u"20m(2), 40m(1)"); // blank bands do not count
    EXPECT_EQ(Anteprima::testo_conteggi(a.modi), u"CW(2), SSB(1)");

    l.removeLast();
    l.removeFirst();
    // Two records are left and one has a usable date, which becomes both ends of the period. The
    // tag announces three characters but the text ends there, so the source is empty.
    const Anteprima b = calcola_anteprima(l, u"<PROGRAMID:3>");
    EXPECT_EQ(b.testo_periodo(), QStringLiteral("01/03/2024 → 01/03/2024"));
    EXPECT_EQ(b.testo_con_locatore(), u"1 (50%)");
    EXPECT_TRUE(b.origine.isEmpty());
    const Anteprima nessuna = calcola_anteprima({make_qso({{"call", "QA1AA"}})}, {});
    EXPECT_EQ(nessuna.testo_periodo(), QStringLiteral("? → ?"));
    EXPECT_EQ(Anteprima::testo_conteggi(nessuna.bande), QStringLiteral("—"));
    EXPECT_EQ(nessuna.testo_con_locatore(), u"0 (0%)");

    // The source is searched in the first 2000 characters only; 2 of 3 is 66%, fraction dropped.
    const QString lontano = QString(1990, u' ') + QStringLiteral("<PROGRAMID:3>XYZ<EOH>");
    // The 1990 blanks put the tag across the limit: the first 2000 characters end right after the
    // name PROGRAMID, before its length.
    EXPECT_TRUE(calcola_anteprima(l, lontano).origine.isEmpty());
    // The tags are walked with their lengths: a PROGRAMID inside another value is none, and a
    // '<' inside the program's own value is part of it.
    EXPECT_EQ(calcola_anteprima(l, u"<COMMENT:20>x <PROGRAMID:3>ABC x <PROGRAMID:4>Real<EOH>").origine, u"Real");
    EXPECT_EQ(calcola_anteprima(l, u"Log (< 5 W) <PROGRAMID:9>A < B app<EOH>").origine, u"A < B app");
    EXPECT_EQ(calcola_anteprima({l[0], l[1], make_qso({{"gridsquare", "JN45"}})}, {}).testo_con_locatore(),
              u"2 (66%)");
}

TEST(Anteprima, TopSixByCountWithTiesInOrderOfFirstAppearance)
{
    QsoList l;
    // With 20M folded into 20m there are eight bands. 20m has three contacts, 40m two and the
    // other six one each, so first appearance fills the last four places and 2m and 160m drop out.
    const char* bande[] = {"80m", "40m", "20m", "40m", "15m", "10m", "6m", "2m", "20m", "160m", "20M"};
    for (const char* b : bande)
        l.append(make_qso({{"band", QString::fromLatin1(b)}}));
    EXPECT_EQ(Anteprima::testo_conteggi(calcola_anteprima(l, {}).bande),
              u"20m(3), 40m(2), 80m(1), 15m(1), 10m(1), 6m(1)");
}

TEST(TestiImport, MessagesOfTheImports)
{
    Esito e;
    e.log = QsoList(12);
    e.importati = 2;
    EXPECT_EQ(testo_completato(e),
              u"Importati 2 QSO.\n\nTotale nel log: 12 QSO.\nRicordati di salvare in ADIF.");
    e.saltati = 3;
    imposta_lingua(QStringLiteral("EN"));
    EXPECT_EQ(testo_completato(e), u"Imported 2 QSOs.\n3 duplicates skipped.\n\nTotal in log: 12 QSOs.\n"
                                   u"Remember to save to ADIF.");
    // The Cabrillo texts stay Italian in both languages.
    EXPECT_EQ(titolo_domanda_cbr(), u"Importa CBR");
    EXPECT_EQ(testo_domanda_cbr(5), u"Trovati 5 QSO nel file CBR.\n\nSI = aggiungi al log corrente\n"
                                    u"NO = crea nuovo log (sostituisce quello corrente)\nANNULLA = annulla");
    EXPECT_EQ(testo_nessun_qso_cbr(), u"Nessun QSO trovato nel file Cabrillo.");
    EXPECT_EQ(testo_errore_cbr(QStringLiteral("No such file")), u"Impossibile leggere il file Cabrillo:\nNo such file");
    EXPECT_EQ(titolo_importato_cbr(), u"Importato");
    EXPECT_EQ(testo_importato_cbr(3, 10), u"3 QSO importati dal file Cabrillo.\nTotale log: 10 QSO\n\n"
                                          u"Usa 'Salva ADIF' per salvare il log su disco.");
    EXPECT_EQ(testo_status_cbr(QStringLiteral("contest.cbr"), 10), QStringLiteral("contest.cbr — 10 QSO (da CBR)"));
    // The language is shared state, so it has to go back to Italian or later tests would read
    // English texts.
    imposta_lingua(QStringLiteral("IT"));
}

TEST(ApplicaImport, RealFilesImportWholeAndAddNothingToALogThatHoldsThem)
{
    const std::pair<const char*, int> file[] = {
        {"ADIF_316_test_QSOs_2025_08_27.adi", 6191}, {"Log4OM.adi", 122}, {"N3FJP-AClogAdif.adi", 438},
        {"lotwreport.adi", 438}, {"qrz.adi", 931}, {"skcc-logger.adi", 15},
    };
    for (const auto& [nome, record] : file) {
        SCOPED_TRACE(nome);
        const QsoList letti = lettori::leggi_adif_puro(QDir(dati_adif()).filePath(QString::fromLatin1(nome)));
        const Esito tutti = applica_import({}, letti, {Modo::Sostituisci, false});
        ASSERT_EQ(tutti.importati, record);
        QsoList log = tutti.log;
        ordina_import(log);
        ASSERT_EQ(log.size(), record);

        // Repeats inside the file were kept above, and here they are skipped too. The count
        // therefore equals all the records, not the number of distinct keys, and sorting the log
        // first makes no difference.
        const Esito di_nuovo = applica_import(log, letti, {Modo::Aggiungi, true});
        EXPECT_EQ(di_nuovo.importati, 0);
        EXPECT_EQ(di_nuovo.saltati, record);
        EXPECT_FALSE(di_nuovo.cambiato);
        EXPECT_EQ(di_nuovo.log, log);
    }
}
