// The WSJT-X listener's network side: the decoder against datagrams built as WSJT-X writes
// them, damaged and random input, the sorted insert against a plain stable sort, and the
// receiver with real datagrams on loopback.

#include "net/wsjtx.h"

#include "config.h"
#include "datagrammi_wsjtx.h"
#include "test_env.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace ludrano;
using namespace ludrano::test;

namespace {

QsoPtr decodifica(const QsoLoggedWsjtx& m)
{
    return _decodifica(m.bytes());
}

bool attendi(const std::function<bool()>& vero, int ms = 30000)
{
    return QTest::qWaitFor(vero, ms);
}

} // namespace

TEST(DecodificaWsjtx, QsoLoggedGivesTheRecordInItsFieldOrder)
{
    QsoLoggedWsjtx m;
    m.nome = std::nullopt;
    const QsoPtr q = decodifica(m);
    ASSERT_TRUE(q);
    EXPECT_EQ(campi(*q), (QStringList{"call=K1ABC", "gridsquare=FN42", "freq=14.074", "band=20m", "mode=FT8",
                                      "rst_sent=-10", "rst_rcvd=-12", "qso_date=20230224", "time_on=143000",
                                      "qso_date_off=20230224", "time_off=143100", "name=", "tx_pwr=100",
                                      "comment=tnx"}));

    // Text is UTF-8; bytes that are not become the replacement character.
    m.nome = QByteArray("Jos\xC3\xA9 \xFF");
    EXPECT_EQ(decodifica(m)->get(u"name"), QStringLiteral("José \uFFFD"));
    // The clock byte is not read as a zone: the time stays as sent.
    m.riferimento_orario = 0;
    EXPECT_EQ(decodifica(m)->get(u"time_on"), "143000");
}

TEST(DecodificaWsjtx, FrequencyAndBand)
{
    const struct {
        quint64 hz;
        const char* freq;
        const char* banda;
    } casi[] = {
        {14074000, "14.074", "20m"}, {7000000, "7", "40m"},       {70100000, "70.1", "?"},
        {1800000, "1.8", "160m"},    {18170000, "18.17", "17m"},   {18171000, "18.171", "?"},
        {144174123, "144.174123", "2m"}, {432065000, "432.065", "70cm"}, {1296200000, "1296.2", "?"},
        {0, "0", "?"},               {14074000001, "14074.000001", "?"},
        {~0ull, "18446744073709.551615", "?"}, // every digit, where a double would round
    };
    for (const auto& c : casi) {
        QsoLoggedWsjtx m;
        m.hz = c.hz;
        const QsoPtr q = decodifica(m);
        ASSERT_TRUE(q) << c.hz;
        EXPECT_EQ(q->get(u"freq"), c.freq) << c.hz;
        EXPECT_EQ(q->get(u"band"), c.banda) << c.hz;
    }
}

TEST(DecodificaWsjtx, DatesAndTimesInsideTheirRangeOnly)
{
    const struct {
        quint64 jd;
        quint32 ms;
        const char* data; // nullptr: dropped
        const char* ora;
    } casi[] = {
        {2460000, 52200000, "20230224", "143000"},
        {2451545, 0, "20000101", "000000"},
        {2451545, 86399999, "20000101", "235959"},
        {1721426, 0, "00010101", "000000"},  // 1 January of year 1
        {5373484, 0, "99991231", "000000"},  // 31 December 9999
        {1721425, 0, nullptr, nullptr},
        {5373485, 0, nullptr, nullptr},
        {0, 0, nullptr, nullptr},
        {0x8000000000000000ull, 0, nullptr, nullptr}, // a null date as Qt writes it
        {~0ull, 0, nullptr, nullptr},
        {2451545, 86400000, nullptr, nullptr},
        {2451545, 0xFFFFFFFFu, nullptr, nullptr},     // a null time
    };
    for (const auto& c : casi) {
        for (bool inizio : {true, false}) {
            QsoLoggedWsjtx m;
            (inizio ? m.jd_on : m.jd_off) = c.jd;
            (inizio ? m.ms_on : m.ms_off) = c.ms;
            const QsoPtr q = decodifica(m);
            if (!c.data) {
                EXPECT_FALSE(q) << c.jd << " " << c.ms;
                continue;
            }
            ASSERT_TRUE(q) << c.jd;
            EXPECT_EQ(q->get(inizio ? u"qso_date" : u"qso_date_off"), c.data);
            EXPECT_EQ(q->get(inizio ? u"time_on" : u"time_off"), c.ora);
        }
    }
}

TEST(DecodificaWsjtx, OtherMessagesAndDamagedOnesAreDropped)
{
    for (quint32 tipo : {0u, 1u, 2u, 6u, 12u})
        EXPECT_FALSE(_decodifica(messaggio_wsjtx(tipo))) << tipo;
    QsoLoggedWsjtx m;
    m.magic = 0xADBCCBDB;
    EXPECT_FALSE(decodifica(m));
    m = {};
    m.tipo = 2;
    EXPECT_FALSE(decodifica(m));

    // Every cut before the end of the start date and time drops it; what follows is not read.
    m = {};
    const QByteArray intero = m.bytes();
    const qsizetype fine = m.fine_campi_letti();
    for (qsizetype n = 0; n < fine; ++n)
        EXPECT_FALSE(_decodifica(intero.first(n))) << n;
    EXPECT_TRUE(_decodifica(intero.first(fine)));
    EXPECT_TRUE(_decodifica(intero + QByteArray(100, '\xFF')));

    // A string length that runs past the end, or one of the largest lengths.
    QByteArray lungo = intero;
    const qsizetype pos_grid = 12 + 4 + 6 + 13 + 4 + 5; // header, id, date-time off, call
    lungo[pos_grid + 3] = 100;
    EXPECT_FALSE(_decodifica(lungo.first(fine)));
    lungo[pos_grid] = '\xFF';
    lungo[pos_grid + 3] = '\xFE';
    EXPECT_FALSE(_decodifica(lungo));
}

// What a damaged or forged datagram can hold in the call and the frequency: such a contact is
// decoded (the window lists it) but gets a reason that keeps it out of the log.
TEST(DecodificaWsjtx, AContactWithoutACallsignOrWithAFrequencyNoRadioHasIsRefused)
{
    imposta_lingua(QStringLiteral("IT"));
    const struct {
        QByteArray call;
        quint64 hz;
        const char* motivo; // empty: it may go into the log
    } casi[] = {
        {"k1abc", 14074000, ""},
        {"pj4/k1abc", 10489540000ull, ""},        // QO-100
        {"k1abc/p", 7'500'000'000'000ull, ""},     // where the ADIF bands end
        {"", 14074000, "manca il call"},
        {"  ", 14074000, "manca il call"},
        {QByteArray("k1\0abc", 6), 14074000, "«K1?ABC» non è un nominativo"},
        {QByteArray("\0", 1), 14074000, "«?» non è un nominativo"},
        {"k1abc\x07", 14074000, "«K1ABC?» non è un nominativo"},
        {"k1 abc", 14074000, "«K1 ABC» non è un nominativo"},
        {"cq", 14074000, "«CQ» non è un nominativo"},
        {"k1abc", ~0ull, "nessuna radio lavora su 18446744073709.551615 MHz"},
        {"k1abc", 0, "nessuna radio lavora su 0 MHz"},
        {"k1abc", 7'500'001'000'000ull, "nessuna radio lavora su 7500001 MHz"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.motivo);
        QsoLoggedWsjtx m;
        m.call = c.call;
        m.hz = c.hz;
        const QsoPtr q = decodifica(m);
        ASSERT_TRUE(q);
        EXPECT_EQ(motivo_rifiuto(*q), QString::fromUtf8(c.motivo));
    }
    imposta_lingua(QStringLiteral("EN"));
    QsoLoggedWsjtx m;
    m.call = "";
    EXPECT_EQ(motivo_rifiuto(*decodifica(m)), "the call is missing");
    imposta_lingua(QStringLiteral("IT"));
}

TEST(DecodificaWsjtx, RandomBytesNeverMakeARecordWithABadDateOrTime)
{
    std::mt19937 rng(21);
    const QByteArray valido = QsoLoggedWsjtx{}.bytes();
    int decodificati = 0;
    for (int i = 0; i < 10000; ++i) {
        QByteArray d(static_cast<qsizetype>(rng() % 300), Qt::Uninitialized);
        for (char& c : d)
            c = static_cast<char>(rng());
        // Half of them get past the header checks.
        if (i % 2 == 0 && d.size() >= 12)
            d.replace(0, 12, valido.first(12));
        EXPECT_FALSE(_decodifica(d)) << i;

        // A valid datagram with a few bytes changed may still be a contact: then a sound one.
        QByteArray v = valido;
        for (int k = 0; k < 3; ++k)
            v[rng() % v.size()] = static_cast<char>(rng());
        if (const QsoPtr q = _decodifica(v)) {
            ++decodificati;
            for (const char16_t* campo : {u"qso_date", u"qso_date_off"}) {
                const QString t = q->get(campo);
                EXPECT_TRUE(t.size() == 8 && QDate::fromString(t, u"yyyyMMdd").isValid()) << t.toStdString();
            }
            for (const char16_t* campo : {u"time_on", u"time_off"})
                EXPECT_TRUE(QTime::fromString(q->get(campo), u"HHmmss").isValid());
        }
    }
    EXPECT_GT(decodificati, 0);
}

namespace {

QsoPtr contatto(const char* call, const char* data, const char* ora)
{
    return make_qso({{"call", call}, {"qso_date", data}, {"time_on", ora}});
}

// The rule as stated: append, then sort the whole log stably by (date, time padded to six).
QsoList riferimento(QsoList log, const QsoList& nuovi)
{
    log.append(nuovi);
    const auto chiave = [](const QsoPtr& q) {
        QString ora = q->get(u"time_on").trimmed();
        while (ora.size() < 6)
            ora.append(u'0');
        return std::pair(q->get(u"qso_date").trimmed(), ora);
    };
    std::stable_sort(log.begin(), log.end(), [&](const QsoPtr& a, const QsoPtr& b) { return chiave(a) < chiave(b); });
    return log;
}

} // namespace

TEST(InserisciInOrdine, FourDigitTimesCountAsWholeMinutesAndTiesKeepArrivalOrder)
{
    const QsoPtr vecchio = contatto("OLD", "20240101", "1234");
    const QsoPtr prima = contatto("BEFORE", "20240101", "123359");
    const QsoPtr dopo = contatto("AFTER", "20240101", "123401");
    const QsoPtr pari = contatto("SAME", " 20240101 ", "123400 ");
    QsoList log = {vecchio};
    inserisci_in_ordine(log, {dopo, prima, pari});
    EXPECT_EQ(calls(log), (QStringList{"BEFORE", "OLD", "SAME", "AFTER"}));
    EXPECT_EQ(log[1], vecchio); // the same records, not copies

    const QsoPtr pari2 = contatto("SAME2", "20240101", "1234");
    inserisci_in_ordine(log, {pari2});
    EXPECT_EQ(calls(log), (QStringList{"BEFORE", "OLD", "SAME", "SAME2", "AFTER"}));

    QsoList vuoto;
    inserisci_in_ordine(vuoto, {dopo});
    EXPECT_EQ(vuoto, QsoList{dopo});
}

TEST(InserisciInOrdine, GivesWhatTheWholeStableSortGivesForSortedAndUnsortedLogs)
{
    std::mt19937 rng(5);
    const auto casuale = [&](int i) {
        static const char* const date[] = {"20230101", "20230102", "20240315", "", " 20230102"};
        static const char* const ore[] = {"1200", "120000", "115959", "1201", "", "12", "0000", "235959 "};
        return make_qso({{"call", QString::number(i)}, {"qso_date", date[rng() % 5]}, {"time_on", ore[rng() % 8]}});
    };
    for (int giro = 0; giro < 200; ++giro) {
        QsoList log;
        for (int i = 0, n = static_cast<int>(rng() % 40); i < n; ++i)
            log.append(casuale(i));
        if (giro % 2 == 0)
            log = riferimento(log, {});
        QsoList nuovi;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n; ++i)
            nuovi.append(casuale(100 + i));
        const QsoList atteso = riferimento(log, nuovi);
        inserisci_in_ordine(log, nuovi);
        ASSERT_EQ(log, atteso) << giro;
    }
}

// The memory of the order, kept across inserts while other roads edit, remove, replace or
// reorder records in between: every insert still gives the whole stable sort, and the
// positions it gives are where the new contacts are.
TEST(OrdineLog, GivesWhatTheWholeStableSortGivesWhateverChangedInBetween)
{
    std::mt19937 rng(7);
    const auto casuale = [&](int i) {
        static const char* const date[] = {"20230101", "20230102", "20240315", "", " 20230102"};
        static const char* const ore[] = {"1200", "120000", "115959", "1201", "", "12", "0000", "235959 "};
        return make_qso({{"call", QString::number(i)}, {"qso_date", date[rng() % 5]}, {"time_on", ore[rng() % 8]}});
    };
    OrdineLog ordine;
    QsoList log;
    int n = 0;
    for (int giro = 0; giro < 400; ++giro) {
        switch (rng() % 8) {
        case 0: // an edit in place
            if (!log.isEmpty())
                log[qsizetype(rng() % log.size())]->set(u"time_on", rng() % 2 ? u"0001" : u"2359");
            break;
        case 1: // a record removed
            if (!log.isEmpty())
                log.removeAt(qsizetype(rng() % log.size()));
            break;
        case 2: // a record replaced by another
            if (!log.isEmpty())
                log[qsizetype(rng() % log.size())] = casuale(n++);
            break;
        case 3: // reordered in place
            std::reverse(log.begin(), log.end());
            break;
        default: // nothing: the next insert follows the last one
            break;
        }
        QsoList nuovi;
        for (int i = 0, k = 1 + static_cast<int>(rng() % 4); i < k; ++i)
            nuovi.append(casuale(n++));
        const QsoList atteso = riferimento(log, nuovi);
        const auto posizioni = ordine.inserisci(log, nuovi);
        ASSERT_EQ(log, atteso) << giro;
        if (posizioni) {
            ASSERT_EQ(posizioni->size(), std::size_t(nuovi.size())) << giro;
            for (const qsizetype p : *posizioni)
                ASSERT_TRUE(nuovi.contains(log[p])) << giro;
        }
    }
}

// --- the receiver on loopback ----------------------------------------------------------------

TEST(RicevitoreWsjtx, UnicastQueuesOnlyQsoLoggedDatagrams)
{
    CodaWsjtx coda;
    RicevitoreWsjtx r(coda);
    EXPECT_FALSE(RicevitoreWsjtx::indirizzo_multicast(QStringLiteral("127.0.0.1")));
    ASSERT_EQ(r.avvia(QString(), 0), "");
    ASSERT_TRUE(r.in_ascolto());
    const quint16 porta = r.porta_locale();
    ASSERT_NE(porta, 0);

    ASSERT_TRUE(invia_datagramma(messaggio_wsjtx(0), porta));
    ASSERT_TRUE(invia_datagramma(QByteArray("not wsjt-x"), porta));
    QsoLoggedWsjtx m;
    ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
    m.call = "w1aw";
    ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
    ASSERT_TRUE(attendi([&] { return coda.size() == 2; }));
    QTest::qWait(50);
    const std::deque<QsoPtr> arrivati = coda.prendi_tutti();
    ASSERT_EQ(arrivati.size(), 2u);
    EXPECT_EQ(arrivati[0]->get(u"call"), "K1ABC");
    EXPECT_EQ(arrivati[1]->get(u"call"), "W1AW");

    // Once stopped nothing more arrives.
    r.ferma();
    EXPECT_FALSE(r.in_ascolto());
    invia_datagramma(m.bytes(), porta);
    QTest::qWait(100);
    EXPECT_EQ(coda.size(), 0);
}

TEST(RicevitoreWsjtx, UnicastTakesOnlyDatagramsSentToTheAddressItListensOn)
{
    struct Caso {
        const char* casella; // the address box
        const char* ascoltato;
        const char* altro; // another local address, standing in for a host that forges a contact
    };
    const Caso casi[] = {{"", "127.0.0.1", "127.0.0.2"}, {"127.0.0.2", "127.0.0.2", "127.0.0.1"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.casella);
        CodaWsjtx coda;
        RicevitoreWsjtx r(coda);
        ASSERT_EQ(r.avvia(QString::fromLatin1(c.casella), 0), "");
        const quint16 porta = r.porta_locale();
        QsoLoggedWsjtx m;
        m.call = "forged";
        ASSERT_TRUE(invia_datagramma(m.bytes(), porta, QHostAddress(QString::fromLatin1(c.altro))));
        m.call = "k1abc";
        ASSERT_TRUE(invia_datagramma(m.bytes(), porta, QHostAddress(QString::fromLatin1(c.ascoltato))));
        // Loopback delivers in the order sent: once the second is here, the first was refused.
        ASSERT_TRUE(attendi([&] { return coda.size() >= 1; }));
        const std::deque<QsoPtr> arrivati = coda.prendi_tutti();
        ASSERT_EQ(arrivati.size(), 1u);
        EXPECT_EQ(arrivati[0]->get(u"call"), "K1ABC");
    }
}

TEST(RicevitoreWsjtx, StopThenStartAtOncePutsEachDatagramOnTheQueueOnce)
{
    CodaWsjtx coda;
    RicevitoreWsjtx r(coda);
    ASSERT_EQ(r.avvia(QString(), 0), "");
    const quint16 porta = r.porta_locale();
    QsoLoggedWsjtx m;
    for (int giro = 0; giro < 5; ++giro) {
        r.ferma();
        ASSERT_EQ(r.avvia(QString(), porta), "") << giro;
        for (int i = 0; i < 20; ++i) {
            m.call = "K" + QByteArray::number(giro * 100 + i);
            ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        }
        ASSERT_TRUE(attendi([&] { return coda.size() >= 20; })) << giro;
        QTest::qWait(50);
        const std::deque<QsoPtr> arrivati = coda.prendi_tutti();
        ASSERT_EQ(arrivati.size(), 20u) << giro;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(arrivati[i]->get(u"call"), "K" + QString::number(giro * 100 + i));
    }
}

TEST(RicevitoreWsjtx, PortThatCannotBeBoundLeavesNothingOpen)
{
    QUdpSocket occupante;
    ASSERT_TRUE(occupante.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    CodaWsjtx coda;
    RicevitoreWsjtx r(coda);
    EXPECT_NE(r.avvia(QString(), occupante.localPort()), "");
    EXPECT_FALSE(r.in_ascolto());
    EXPECT_EQ(r.avvia(QString(), 70000), "port must be 0-65535");
    EXPECT_EQ(r.avvia(QString(), -1), "port must be 0-65535");
    EXPECT_FALSE(r.in_ascolto());
    EXPECT_NE(r.avvia(QStringLiteral("239.1.2.x"), 0), "");
    EXPECT_FALSE(r.in_ascolto());
    // Only a whole dotted quad: the shorter forms an address parser fills in are refused.
    for (const char* t : {"localhost", "127.0.0", "127.1", "239.255", "127.0.0.256", "1.2.3.4.5", "1.2.3.+4", "1..2.3"}) {
        EXPECT_EQ(r.avvia(QString::fromLatin1(t), 0), "Invalid IPv4 address: " + QString::fromLatin1(t));
        EXPECT_FALSE(r.in_ascolto());
    }
    ASSERT_EQ(r.avvia(QStringLiteral("127.0.0.010"), 0), "");
    EXPECT_EQ(r.indirizzo(), "127.0.0.10"); // decimal, where the address parser reads octal
}

// A socket bound to a broadcast address hears nothing that WSJT-X sends to one host: such an
// address is refused with the reason, where binding it would have looked like listening.
TEST(RicevitoreWsjtx, ABroadcastAddressIsRefusedWithTheReason)
{
    imposta_lingua(QStringLiteral("IT"));
    CodaWsjtx coda;
    RicevitoreWsjtx r(coda);
    for (const char* t : {"255.255.255.255", "127.255.255.255"}) {
        SCOPED_TRACE(t);
        const QString errore = r.avvia(QString::fromLatin1(t), 0);
        EXPECT_TRUE(errore.startsWith(QString::fromLatin1(t) + " è un indirizzo broadcast")) << errore.toStdString();
        EXPECT_FALSE(r.in_ascolto());
    }
    // Every interface, and a loopback address that is no broadcast one, still listen.
    for (const char* t : {"0.0.0.0", "127.0.0.3"}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(r.avvia(QString::fromLatin1(t), 0), "");
        QsoLoggedWsjtx m;
        ASSERT_TRUE(invia_datagramma(m.bytes(), r.porta_locale(), QHostAddress(QStringLiteral("127.0.0.3"))));
        ASSERT_TRUE(attendi([&] { return coda.size() == 1; }));
        coda.prendi_tutti();
        r.ferma();
    }
}

TEST(RicevitoreWsjtx, MulticastGroupIsJoinedAndSharedWithAnotherListener)
{
    EXPECT_TRUE(RicevitoreWsjtx::indirizzo_multicast(QStringLiteral(" 239.255.0.0")));
    EXPECT_TRUE(RicevitoreWsjtx::indirizzo_multicast(QStringLiteral("224.0.0.1")));
    EXPECT_FALSE(RicevitoreWsjtx::indirizzo_multicast(QStringLiteral("240.0.0.1")));
    EXPECT_FALSE(RicevitoreWsjtx::indirizzo_multicast(QStringLiteral("localhost")));

    CodaWsjtx coda, altra;
    RicevitoreWsjtx r(coda), secondo(altra);
    const QString errore = r.avvia(QStringLiteral("239.255.0.0"), 0);
    if (!errore.isEmpty())
        GTEST_SKIP() << "multicast join refused here: " << errore.toStdString();
    const quint16 porta = r.porta_locale();
    // Another program listening to the same group and port (as with JTAlert) does not stop us.
    ASSERT_EQ(secondo.avvia(QStringLiteral("239.255.0.0"), porta), "");
    QUdpSocket s;
    ASSERT_EQ(s.writeDatagram(QsoLoggedWsjtx{}.bytes(), QHostAddress(QStringLiteral("239.255.0.0")), porta),
              QsoLoggedWsjtx{}.bytes().size());
    if (!attendi([&] { return coda.size() == 1 && altra.size() == 1; }))
        GTEST_SKIP() << "multicast datagrams do not loop back here";
    EXPECT_EQ(coda.prendi_tutti().front()->get(u"call"), "K1ABC");
}
