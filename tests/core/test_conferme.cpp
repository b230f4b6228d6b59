// Confirmations from LoTW and eQSL: date forms, the merge rule, the list reductions and the SWL
// side log on a real file.

#include "config.h"
#include "core/conferme.h"

#include "core/adif.h"

#include "limite_file.h"
#include "test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::conferme;

TEST(Conferme, DateFormsOfTheDownloadBoxes)
{
    EXPECT_EQ(normalizza_data_download("15/03/2024", "lotw"), "2024-03-15");
    EXPECT_EQ(normalizza_data_download(" 2024-03-15 ", "adif"), "20240315");
    EXPECT_EQ(normalizza_data_download("20240315", "lotw"), "2024-03-15");
    EXPECT_EQ(normalizza_data_download("  ", "adif"), "");
    EXPECT_FALSE(normalizza_data_download("31/02/2024", "adif"));
    EXPECT_FALSE(normalizza_data_download("ieri", "lotw"));
}

TEST(Conferme, MergeMatchesCallDateBandAndTimeWithinHalfAnHour)
{
    const QsoList log = {
        make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"band", "20m"}}),
        make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1300"}, {"band", "20m"}}),
        make_qso({{"call", "QB1AB"}, {"qso_date", "20240101"}, {"band", "40M"}}),
        make_qso({{"call", "QC2CD"}, {"qso_date", "20240101"}, {"time_on", "0800"}, {"band", "20m"},
                  {"lotw_qsl_rcvd", "Y"}, {"lotw_qslrdate", "20240105"}}),
    };
    const QsoList scaricati = {
        // nearest in time: the 13:00 contact, not the 12:00 one
        make_qso({{"call", " qa9xyz "}, {"qso_date", "20240101"}, {"time_on", "124500"}, {"band", "20M"},
                  {"qslrdate", "20240110"}}),
        make_qso({{"call", "QB1AB"}, {"qso_date", "20240101"}, {"time_on", "2359"}, {"band", "40m"}}),
        make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1400"}, {"band", "20m"}}),
        make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240102"}, {"time_on", "1200"}, {"band", "20m"}}),
        make_qso({{"call", "QC2CD"}, {"qso_date", "20240101"}, {"time_on", "0805"}, {"band", "20m"},
                  {"qslrdate", "20240105"}}),
    };
    const EsitoMerge m = merge_download_in_log(log, scaricati, "lotw_qsl_rcvd", "lotw_qslrdate", QDate(2024, 2, 1));
    // QC2CD matched but changed nothing.
    EXPECT_EQ(m.aggiornati, 2);
    EXPECT_TRUE(m.cambiato);
    ASSERT_EQ(m.non_abbinati.size(), 2);
    EXPECT_EQ(m.non_abbinati[0], scaricati[2]); // 60 minutes apart
    EXPECT_EQ(m.non_abbinati[1], scaricati[3]); // another day
    EXPECT_EQ(log[0]->get(u"lotw_qsl_rcvd"), "");
    EXPECT_EQ(log[1]->get(u"lotw_qsl_rcvd"), "Y");
    EXPECT_EQ(log[1]->get(u"lotw_qslrdate"), "20240110");
    EXPECT_EQ(log[2]->get(u"lotw_qslrdate"), "20240201"); // no time in the log: call, date, band suffice; no date: the day

    // Already confirmed with that date: matched, but nothing changed.
    const EsitoMerge di_nuovo = merge_download_in_log({log[3]}, {scaricati[4]}, "lotw_qsl_rcvd", "lotw_qslrdate", {});
    EXPECT_EQ(di_nuovo.aggiornati, 0);
    EXPECT_TRUE(di_nuovo.non_abbinati.isEmpty());
    EXPECT_FALSE(di_nuovo.cambiato);
}

// The mode, or its group, has to agree too, and each confirmation takes one contact of its own.
TEST(Conferme, MergeMatchesByModeGroupOneConfirmationToOneContact)
{
    using Voci = std::vector<std::pair<const char*, const char*>>; // mode, time_on
    struct Caso {
        const char* nome;
        Voci log, scaricati;
        QStringList date;     // each contact's lotw_qslrdate: 2024020k of the k-th record, k from 1
        QList<int> non_abbinati;
    };
    const Caso casi[] = {
        {"same mode", {{"CW", "1200"}}, {{"cw", "1215"}}, {"20240201"}, {}},
        {"phone group", {{"SSB", "1200"}}, {{"USB", "1210"}}, {"20240201"}, {}},
        {"data group", {{"FT8", "1200"}}, {{"MFSK", "1229"}}, {"20240201"}, {}},
        {"image group", {{"SSTV", "1200"}}, {{"FAX", "1200"}}, {"20240201"}, {}},
        {"other group", {{"CW", "1200"}}, {{"SSB", "1215"}, {"FT8", "1229"}}, {""}, {0, 1}},
        {"no mode on one side", {{"", "1200"}}, {{"CW", "1200"}}, {""}, {0}},
        {"30 minutes, not 31", {{"CW", "1200"}, {"CW", "1400"}}, {{"CW", "1230"}, {"CW", "1431"}}, {"20240201", ""}, {1}},
        {"two records for one contact", {{"CW", "1200"}}, {{"CW", "1210"}, {"CW", "1200"}}, {"20240202"}, {0}},
        {"a confirmation of a contact not in the log", {{"CW", "1200"}}, {{"CW", "1200"}, {"SSB", "1220"}}, {"20240201"}, {1}},
        // 12:15 is nearer 12:00, but 12:01 takes it: 12:15 goes to 12:40, 25 minutes away.
        {"nearest pairs first", {{"CW", "1200"}, {"CW", "1240"}}, {{"CW", "1215"}, {"CW", "1201"}}, {"20240202", "20240201"}, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QsoList log, scaricati;
        for (const auto& [modo, ora] : c.log)
            log << make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"time_on", ora}, {"band", "20m"}, {"mode", modo}});
        for (const auto& [modo, ora] : c.scaricati)
            scaricati << make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"time_on", ora}, {"band", "20M"},
                                   {"mode", modo}, {"qslrdate", QStringLiteral("2024020%1").arg(scaricati.size() + 1)}});
        const EsitoMerge m = merge_download_in_log(log, scaricati, "lotw_qsl_rcvd", "lotw_qslrdate", QDate(2024, 3, 1));
        QStringList date;
        for (const QsoPtr& q : log)
            date << q->get(u"lotw_qslrdate");
        EXPECT_EQ(date, c.date);
        QList<int> non_abbinati;
        for (const QsoPtr& q : m.non_abbinati)
            non_abbinati << static_cast<int>(scaricati.indexOf(q));
        EXPECT_EQ(non_abbinati, c.non_abbinati);
        EXPECT_EQ(m.aggiornati, static_cast<int>(c.date.size() - c.date.count(QString())));
    }
}

// A contact known only by its date is matched by the date alone, and so ranks after every contact
// whose time is within the half hour, wherever it stands in the log.
TEST(Conferme, TimedContactsWithinTheHalfHourComeBeforeOnesWithoutATime)
{
    // Two calls, each logged once without a time and once with one (in time order, the
    // contact without a time comes first).
    const QsoList log = {
        make_qso({{"call", "QD0IAA"}, {"qso_date", "20240125"}, {"band", "30m"}, {"mode", "JS8"}}),
        make_qso({{"call", "QD0IAA"}, {"qso_date", "20240125"}, {"time_on", "052900"}, {"band", "30m"}, {"mode", "JS8"}}),
        make_qso({{"call", "QI2JAA"}, {"qso_date", "20240123"}, {"band", "12m"}, {"mode", "USB"}}),
        make_qso({{"call", "QI2JAA"}, {"qso_date", "20240123"}, {"time_on", "1202"}, {"band", "12m"}, {"mode", "USB"}}),
    };
    const QsoList scaricati = {
        make_qso({{"call", "QD0IAA"}, {"qso_date", "20240125"}, {"time_on", "052900"}, {"band", "30M"}, {"mode", "JS8"},
                  {"qslrdate", "20240201"}}),
        make_qso({{"call", "QI2JAA"}, {"qso_date", "20240123"}, {"time_on", "120200"}, {"band", "12M"}, {"mode", "USB"},
                  {"qslrdate", "20240202"}}),
        // 30 minutes and 30 seconds after the timed contact: the one without a time takes it.
        make_qso({{"call", "QI2JAA"}, {"qso_date", "20240123"}, {"time_on", "123230"}, {"band", "12M"}, {"mode", "USB"},
                  {"qslrdate", "20240203"}}),
    };
    const EsitoMerge m = merge_download_in_log(log, scaricati, "lotw_qsl_rcvd", "lotw_qslrdate", QDate(2024, 3, 1));
    QStringList date;
    for (const QsoPtr& q : log)
        date << q->get(u"lotw_qslrdate");
    EXPECT_EQ(date, (QStringList{"", "20240201", "20240203", "20240202"}));
    EXPECT_EQ(m.aggiornati, 3);
    EXPECT_TRUE(m.non_abbinati.isEmpty());

    // One call, band and mode on 2024-01-01; "" is a contact without a time.
    struct Caso {
        const char* nome;
        QStringList log, scaricati; // time_on of each
        QStringList date;           // each contact's lotw_qslrdate: 2024020k of the k-th record
    };
    const Caso casi[] = {
        {"10 and 20 minutes away and one without a time", {"", "1220", "1210"}, {"1200"}, {"", "", "20240201"}},
        {"without a time, alone on its date", {""}, {"1200"}, {"20240201"}},
        {"timed but 31 minutes away", {"", "1231"}, {"1200"}, {"20240201", ""}},
        {"the timed contact taken by a nearer record", {"", "1205"}, {"1230", "1200"}, {"20240201", "20240202"}},
        {"a record without a time", {"0900"}, {""}, {"20240201"}},
        // A record without a time takes the timed contact of its date before the contacts without
        // one, which the timed records 6 hours away can take alone.
        {"records without a time leave the contacts without one to others", {"", "0900", "", "2100"},
         {"", "1500", "", "0400"}, {"20240202", "20240201", "20240204", "20240203"}},
        // The nearest pair would leave the second record unmatched: the most records are matched.
        {"a nearer pair gives way so that every record is matched", {"1200", "1235"}, {"1210", "1150"},
         {"20240202", "20240201"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QsoList l, s;
        for (const QString& ora : c.log)
            l << make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"time_on", ora}, {"band", "20m"}, {"mode", "FT8"}});
        for (const QString& ora : c.scaricati)
            s << make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"time_on", ora}, {"band", "20m"}, {"mode", "FT8"},
                           {"qslrdate", QStringLiteral("2024020%1").arg(s.size() + 1)}});
        const EsitoMerge esito = merge_download_in_log(l, s, "lotw_qsl_rcvd", "lotw_qslrdate", QDate(2024, 3, 1));
        QStringList d;
        for (const QsoPtr& q : l)
            d << q->get(u"lotw_qslrdate");
        EXPECT_EQ(d, c.date);
        EXPECT_TRUE(esito.non_abbinati.isEmpty());
    }
}

// Of the assignments that match as many records, the one of the nearest pairs, timed pairs before
// pairs where a side has no time: the same whichever way round the report lists its records.
TEST(Conferme, AtEqualCountTheNearestPairsWinInEitherOrderOfTheReport)
{
    // One call, band and mode on 2024-01-01; "" is no time.
    struct Caso {
        const char* nome;
        QStringList log, scaricati; // time_on of each
        QStringList presi;          // per contact, the time_on of the record it takes ("-": none)
    };
    const Caso casi[] = {
        // 12:50 is 15 minutes from 12:35, 12:45 only 10: 12:50 is the one left.
        {"the nearer record takes the contact", {"1210", "1235"}, {"1250", "1225", "1245"}, {"1225", "1245"}},
        {"two timed pairs before one on a contact without a time", {"1245", "1250", ""}, {"1225", "1215"},
         {"1215", "1225", "-"}},
        {"two timed pairs before one of a record without a time", {"1225", "1250"}, {"1205", "", "1220"},
         {"1205", "1220"}},
    };
    for (const Caso& c : casi) {
        QsoList s;
        QHash<QString, QString> ora_di; // qslrdate -> time_on of the record
        for (const QString& ora : c.scaricati) {
            const QString data = QStringLiteral("2024020%1").arg(s.size() + 1);
            ora_di.insert(data, ora);
            s << make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"time_on", ora}, {"band", "20m"},
                           {"mode", "FT8"}, {"qslrdate", data}});
        }
        for (const bool rovescio : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (rovescio ? ", report reversed" : ""));
            QsoList l;
            for (const QString& ora : c.log)
                l << make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"time_on", ora}, {"band", "20m"}, {"mode", "FT8"}});
            QsoList report = s;
            if (rovescio)
                std::reverse(report.begin(), report.end());
            const EsitoMerge esito = merge_download_in_log(l, report, "lotw_qsl_rcvd", "lotw_qslrdate", QDate(2024, 3, 1));
            QStringList presi;
            for (const QsoPtr& q : l)
                presi << ora_di.value(q->get(u"lotw_qslrdate"), QStringLiteral("-"));
            EXPECT_EQ(presi, c.presi);
            EXPECT_EQ(esito.non_abbinati.size(), c.scaricati.size() - (c.presi.size() - c.presi.count("-")));
        }
    }
}

// The half hour runs on the UTC date and time together; a verified record stays verified.
TEST(Conferme, MergeAcrossMidnightAndKeepsVerified)
{
    const QsoList log = {
        make_qso({{"call", "QA5EEE"}, {"qso_date", "20240101"}, {"time_on", "2355"}, {"band", "20m"}}),
        make_qso({{"call", "QA6FFF"}, {"qso_date", "20240101"}, {"time_on", "2340"}, {"band", "20m"}}),
        make_qso({{"call", "QA7GGG"}, {"qso_date", "20240101"}, {"time_on", "1000"}, {"band", "20m"},
                  {"lotw_qsl_rcvd", "V"}, {"lotw_qslrdate", "20231201"}}),
        make_qso({{"call", "QA8HHH"}, {"qso_date", "20240101"}, {"time_on", "1000"}, {"band", "20m"},
                  {"lotw_qsl_rcvd", "v"}}),
    };
    const QsoList scaricati = {
        make_qso({{"call", "QA5EEE"}, {"qso_date", "20240102"}, {"time_on", "000500"}, {"band", "20M"},
                  {"qslrdate", "20240305"}}),
        make_qso({{"call", "QA6FFF"}, {"qso_date", "20240102"}, {"time_on", "0015"}, {"band", "20m"}}), // 35 min
        make_qso({{"call", "QA7GGG"}, {"qso_date", "20240101"}, {"time_on", "1005"}, {"band", "20m"},
                  {"qslrdate", "20240305"}}),
        make_qso({{"call", "QA8HHH"}, {"qso_date", "20240101"}, {"time_on", "1005"}, {"band", "20m"},
                  {"qslrdate", "20240305"}}),
    };
    const EsitoMerge m = merge_download_in_log(log, scaricati, "lotw_qsl_rcvd", "lotw_qslrdate", QDate(2024, 3, 6));
    EXPECT_EQ(log[0]->get(u"lotw_qsl_rcvd"), "Y");
    EXPECT_EQ(log[0]->get(u"lotw_qslrdate"), "20240305");
    EXPECT_EQ(m.non_abbinati, QsoList{scaricati[1]});
    EXPECT_EQ(test::campi(*log[2]), test::campi(*make_qso({{"call", "QA7GGG"}, {"qso_date", "20240101"},
                                                            {"time_on", "1000"}, {"band", "20m"},
                                                            {"lotw_qsl_rcvd", "V"}, {"lotw_qslrdate", "20231201"}})));
    // Verified without a date: the date is filled in, the flag stays.
    EXPECT_EQ(log[3]->get(u"lotw_qsl_rcvd"), "v");
    EXPECT_EQ(log[3]->get(u"lotw_qslrdate"), "20240305");
    EXPECT_EQ(m.aggiornati, 2);
}

// The merge worked out on a worker marks copies of the records; the log takes the marks in only
// while it still holds the records copied, as they were, and its index then stands for them.
TEST(Conferme, AMergeOnACopyIsTakenInOnlyWhileTheLogIsTheOneCopied)
{
    const auto nuovo_log = [] {
        QsoList log;
        for (int i = 0; i < 6; ++i)
            log << make_qso({{"call", QStringLiteral("QA%1AA").arg(i)}, {"qso_date", "20240101"},
                             {"time_on", QStringLiteral("%100").arg(10 + i)}, {"band", "20m"}, {"mode", "CW"},
                             {"country", i % 2 ? "Italy" : "Japan"}});
        return log;
    };
    QsoList scaricati;
    for (int i : {1, 3, 4})
        scaricati << make_qso({{"call", QStringLiteral("QA%1AA").arg(i)}, {"qso_date", "20240101"},
                               {"time_on", QStringLiteral("%105").arg(10 + i)}, {"band", "20M"}, {"mode", "CW"},
                               {"qslrdate", "20240201"}});
    const Conferme conferme(scaricati, "lotw_qslrdate", QDate(2024, 3, 1));
    const auto segnati = [](const QsoList& log) {
        QStringList out;
        for (const QsoPtr& q : log)
            if (q->get(u"lotw_qsl_rcvd") == u"Y" && q->get(u"lotw_qslrdate") == u"20240201")
                out << q->get(u"call");
        return out;
    };
    struct Caso {
        const char* nome;
        std::function<void(QsoList&)> cambia; // after the copy, before it is taken in
        bool preso;
    };
    const Caso casi[] = {
        {"nothing changed", [](QsoList&) {}, true},
        {"a contact edited", [](QsoList& l) { l[3]->set(u"notes", u"x"); }, false},
        {"a contact logged", [](QsoList& l) { l.insert(2, make_qso({{"call", "QB9ZZ"}})); }, false},
        {"a contact deleted", [](QsoList& l) { l.removeAt(0); }, false},
        {"two contacts swapped", [](QsoList& l) { l.swapItemsAt(1, 2); }, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QsoList log = nuovo_log();
        // Copied in slices, as the window copies it between turns of its event loop.
        CopiaLog copia;
        while (!copia_log_avanti(log, copia, 4)) {
        }
        MergeSuCopia m = unisci_su_copia(std::move(copia), conferme, "lotw_qsl_rcvd", "lotw_qslrdate");
        // The worker marked its copies, not the records.
        EXPECT_TRUE(segnati(log).isEmpty());
        EXPECT_EQ(segnati(m.copia.copie), (QStringList{"QA1AA", "QA3AA", "QA4AA"}));
        EXPECT_EQ(m.esito.aggiornati, 3);
        c.cambia(log);
        const QsoList prima = log;
        ASSERT_EQ(adotta_merge(log, m), c.preso);
        EXPECT_EQ(log, prima);
        if (!c.preso) {
            EXPECT_TRUE(segnati(log).isEmpty());
            continue;
        }
        EXPECT_EQ(segnati(log), (QStringList{"QA1AA", "QA3AA", "QA4AA"}));
        // The index stands for the records as they are now, with no refresh in between.
        const auto conteggi = m.indice.conteggi(log);
        ASSERT_TRUE(conteggi);
        EXPECT_EQ(conteggi->dxcc, 2);
        EXPECT_TRUE(m.indice.campi_presenti().contains(QStringLiteral("lotw_qsl_rcvd")));
        EXPECT_EQ(m.indice.cerca(log, QStringLiteral("qa3")), QsoList{log[3]});
        // An edit after that is seen as an edit.
        log[3]->set(u"call", u"QC1CC");
        m.indice.aggiorna(log);
        EXPECT_EQ(m.indice.cerca(log, QStringLiteral("qc1")), QsoList{log[3]});
    }

    // A raised flag stops the working out: nothing of it is taken in.
    QsoList log = nuovo_log();
    const std::atomic<bool> fermo{true};
    MergeSuCopia m = unisci_su_copia(copia_log(log), conferme, "lotw_qsl_rcvd", "lotw_qslrdate", &fermo);
    EXPECT_TRUE(m.esito.fermato);
    EXPECT_FALSE(adotta_merge(log, m));
    EXPECT_TRUE(segnati(log).isEmpty());
}

TEST(Conferme, ReductionsOfTheEqslLists)
{
    const QsoList l = {
        make_qso({{"call", "qa9xyz"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"band", "20m"}, {"mode", "MFSK16"}}),
        make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"band", "20M"}, {"mode", "mfsk16"}}),
        make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1300"}, {"band", "20m"}, {"mode", "MFSK8"}}),
        make_qso({{"call", " "}, {"qso_date", "20240101"}}),
    };
    EXPECT_EQ(riduci_duplicati(l), (QsoList{l[0], l[2]}));
    EXPECT_EQ(riduci_revisione(l), (QsoList{l[0]})); // MFSK16 and MFSK8 share their first four letters
}

TEST(Conferme, SwlIdentifiers)
{
    for (const char* s : {"SWL1234", "de-swl", "DE12345", "ONL-1234", "I1-12345", "BRS32525", "X?"})
        EXPECT_TRUE(is_swl_call(QString::fromUtf8(s))) << s;
    for (const char* s : {"", "QA9XYZ", "QA9XYZ/P", "F/QA9XYZ/P", "K1A", "4U1ITU", "3DA0RU", "qa9xyz"})
        EXPECT_FALSE(is_swl_call(QString::fromUtf8(s))) << s;
}

TEST(Conferme, SideLogAppendsOnlyNewReports)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("swl_log.adi");
    const QsoList swl = {make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"band", "20M"}, {"mode", "SSB"}}),
                         make_qso({{"call", "DE12345"}, {"qso_date", "20240102"}, {"band", "40m"}, {"mode", "CW"},
                                   {"app_eqsl_swl", "Y"}})};
    EXPECT_EQ(aggiungi_a_swl_log(path, swl), 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    f.close();
    EXPECT_TRUE(testo.startsWith("<ADIF_VER:5>3.1.4 <PROGRAMID:8>ADIF_VEK <PROGRAMVERSION:3>2.4 <EOH>\n"
                                 "<CALL:6>QA9XYZ <QSO_DATE:8>20240101 <BAND:3>20M <MODE:3>SSB <EOR>\n"));
    EXPECT_EQ(aggiungi_a_swl_log(path, swl), 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), testo);
    f.close();
    EXPECT_EQ(swl_noti(QString::fromUtf8(testo)), (QSet<QString>{"DE12345"}));

    // A side log written by another tool, without a header, gets none.
    const QString altro = ludrano::test::scrivi(dir.filePath("altro.adi"), "<call:5>QB1AB <qso_date:8>20240101<eor>\n");
    EXPECT_EQ(aggiungi_a_swl_log(altro, swl), 2);
    QFile g(altro);
    g.open(QIODevice::ReadOnly);
    EXPECT_FALSE(g.readAll().contains("<EOH>"));
    EXPECT_THROW(aggiungi_a_swl_log("  ", swl), std::runtime_error);
}

// On a full disk an append used to leave the file ending inside a record, which the next
// append then ran into: the file stays as it was, and the error names the reason.
TEST(Conferme, AFailedAppendLeavesTheSideLogAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("swl_log.adi");
    const QsoPtr primo = make_qso({{"call", "DE12345"}, {"qso_date", "20240101"}, {"band", "12m"},
                                   {"freq", "24.916759"}, {"mode", "FT8"}});
    const QsoPtr secondo = make_qso({{"call", "DE67890"}, {"qso_date", "20240102"}, {"band", "40m"},
                                     {"freq", "7.074"}, {"mode", "FT8"}});
    ASSERT_EQ(aggiungi_a_swl_log(path, {primo}), 1);
    const QByteArray prima = test::leggi(path);

    QString errore;
    {
        test::LimiteFile limite(static_cast<rlim_t>(prima.size() + 30)); // room for part of a record
        try {
            aggiungi_a_swl_log(path, {secondo});
        } catch (const std::runtime_error& e) {
            errore = QString::fromUtf8(e.what());
        }
    }
    EXPECT_EQ(errore, T("scrittura_file_err", {{"f", path}, {"err", T("motivo_parziale")}}));
    EXPECT_EQ(test::leggi(path), prima);

    // With room again the contact lands in a record of its own.
    EXPECT_EQ(aggiungi_a_swl_log(path, {secondo}), 1);
    const auto letti = leggi_swl_log(QString::fromUtf8(test::leggi(path)));
    ASSERT_EQ(letti.size(), 2);
    EXPECT_EQ(letti[0].value("freq"), "24.916759");
    EXPECT_EQ(letti[0].value("mode"), "FT8");
    EXPECT_EQ(letti[1].value("call"), "DE67890");
}

// The side log is read with the lengths of its tags: a message holding "<EOR>" or a '<'
// splits no record and drops no report.
TEST(Conferme, TheSideLogKeepsCountedValuesWhole)
{
    const auto letti = leggi_swl_log(QStringLiteral("<ADIF_VER:5>3.1.4 <EOH>\n<CALL:7>de12345 <QSLMSG:12>tnx <EOR> 73 "
                                                    "<BAND:3>40m <EOR>\nnote: a < b\n<CALL:7>DE67890 <EOR>\n"));
    ASSERT_EQ(letti.size(), 2);
    EXPECT_EQ(letti[0].value("call"), "DE12345");
    EXPECT_EQ(letti[0].value("qslmsg"), "TNX <EOR> 73");
    EXPECT_EQ(letti[0].value("band"), "40M");
    EXPECT_EQ(letti[1].value("call"), "DE67890");
}

// The review's rows, with a side log of many listeners: built whole, each listener of the side
// log marked; stopped while the side log is being read, the build ends at that look with nothing.
TEST(Conferme, TheReviewBuildMarksListenersOfTheSideLogAndStopsInsideItsReading)
{
    QString side = QStringLiteral("<EOH>\n");
    for (int i = 0; i < 20000; ++i)
        side += QStringLiteral("<CALL:8>QB%1A <APP_EQSL_SWL:1>Y <QSO_DATE:8>20240101 <EOR>\n").arg(i, 5, 10, QChar(u'0'));
    // A listener known only from the side log: the callsign has the shape of a station's.
    const QsoList inbox = {make_qso({{"call", "qb19999a"}, {"qso_date", "20240301"}, {"band", "20m"}, {"mode", "SSB"}}),
                           make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240301"}, {"band", "20m"}, {"mode", "SSB"}})};

    std::atomic<bool> fermo{false};
    int sguardi = 0;
    adif::Sorveglianza s;
    s.fermo = &fermo;
    s.passo = [&] { ++sguardi; };
    const auto r = prepara_revisione(inbox, side, &s);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->righe, inbox);
    EXPECT_EQ(r->swl, (std::vector<bool>{true, false}));
    ASSERT_GT(sguardi, 2); // the reading looks at its stop as it goes

    sguardi = 0;
    s.passo = [&] {
        if (++sguardi == 2)
            fermo = true;
    };
    EXPECT_FALSE(prepara_revisione(inbox, side, &s).has_value());
    EXPECT_EQ(sguardi, 2);
}
