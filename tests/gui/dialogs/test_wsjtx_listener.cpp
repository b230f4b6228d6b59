// The WSJT-X Live window over a headless main window, fed with real datagrams on loopback:
// listening, the table, auto-add and add-selected into the sorted log, and windows that stay
// open while the log is re-sorted.

#include "gui/dialogs/wsjtx_listener.h"

#include "config.h"
#include "datagrammi_wsjtx.h"
#include "gui/dialogs/aggiungi_qso.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::test;

namespace {

class FinestraWsjtx : public HomeTest {
protected:
    void SetUp() override
    {
        porta = porta_udp_libera();
        a = make_qso({{"call", "AA1A"}, {"qso_date", "20230224"}, {"time_on", "1200"}});
        b = make_qso({{"call", "BB1B"}, {"qso_date", "20230224"}, {"time_on", "1500"}});
        c = make_qso({{"call", "CC1C"}, {"qso_date", "20240101"}, {"time_on", "0800"}});
        w->qsos_caricati = {a, b, c};
        w->_aggiorna_tree();
    }

    WSJTXListener* apri()
    {
        w->apri_wsjtx();
        auto* l = qobject_cast<WSJTXListener*>(w->_wsjtx_win.data());
        EXPECT_TRUE(l);
        return l;
    }
    void avvia(WSJTXListener* l, const QString& indirizzo = {})
    {
        trova<QLineEdit>(*l, "entry_indirizzo")->setText(indirizzo);
        trova<QLineEdit>(*l, "entry_porta")->setText(QString::number(porta));
        clic(*l, "btn_avvia");
    }
    QString stato(WSJTXListener* l) { return trova<QLabel>(*l, "lbl_stato")->text(); }
    QString cella(WSJTXListener* l, int riga, int col)
    {
        const QAbstractItemModel* m = trova<QTableView>(*l, "tabella_qso")->model();
        return m ? m->index(riga, col).data().toString() : QString();
    }
    // Sends one QSO Logged datagram per call, then waits until the table shows them.
    void invia(WSJTXListener* l, std::initializer_list<const char*> call, quint32 ms_on = 52200000)
    {
        const int prima = l->righe();
        for (const char* x : call) {
            QsoLoggedWsjtx m;
            m.call = x;
            m.ms_on = ms_on;
            ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return l->righe() >= prima + static_cast<int>(call.size()); }, 30000));
    }
    void seleziona(WSJTXListener* l, std::initializer_list<int> righe)
    {
        auto* t = trova<QTableView>(*l, "tabella_qso");
        ASSERT_TRUE(t->model());
        t->clearSelection();
        for (int r : righe)
            t->selectionModel()->select(t->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    PromptsScope p;
    Finestra w;
    quint16 porta = 0;
    QsoPtr a, b, c;
};

} // namespace

TEST_F(FinestraWsjtx, OpensOnceAndShowsItsLayoutInBothLanguages)
{
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        WSJTXListener* l = apri();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->windowTitle(), "📻 WSJT-X Live");
        EXPECT_EQ(l->size(), QSize(720, 480));
        EXPECT_EQ(l->minimumSize(), QSize(560, 360));
        EXPECT_EQ(l->parentWidget(), w.get());
        EXPECT_TRUE(l->isWindow());
        EXPECT_EQ(trova<QLineEdit>(*l, "entry_porta")->text(), "2237");
        EXPECT_EQ(trova<QLineEdit>(*l, "entry_indirizzo")->placeholderText(), "127.0.0.1");
        EXPECT_FALSE(trova<QCheckBox>(*l, "chk_auto_add")->isChecked());
        const bool it = QByteArray(lingua) == "IT";
        EXPECT_EQ(stato(l), it ? "○ Fermo" : "○ Stopped");
        EXPECT_EQ(trova<QPushButton>(*l, "btn_avvia")->text(), it ? "▶ Avvia ascolto" : "▶ Start listening");
        QStringList titoli;
        ASSERT_TROVA(QTableView, t, *l, "tabella_qso");
        for (int i = 0; i < t->model()->columnCount(); ++i)
            titoli << t->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(titoli, it ? (QStringList{"Data", "UTC", "Call", "Banda", "Modo", "Inv", "Ric", "Grid"})
                             : (QStringList{"Date", "UTC", "Call", "Band", "Mode", "Snt", "Rcv", "Grid"}));

        // Asked again: the same window, raised.
        w->apri_wsjtx();
        EXPECT_EQ(w->_wsjtx_win.data(), l);
        l->_chiudi();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->_wsjtx_win.isNull(); }, 30000));
    }
    imposta_lingua(QStringLiteral("IT"));
}

TEST_F(FinestraWsjtx, DatagramAppearsAndWithAutoAddEntersTheSortedLogWithTheFlagSet)
{
    w->qsos_filtrati = {c}; // a filter in force
    w->_aggiorna_tree();
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    avvia(l, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(l->_running());
    EXPECT_EQ(stato(l), QStringLiteral("● In ascolto su 127.0.0.1:%1").arg(porta));
    EXPECT_EQ(trova<QPushButton>(*l, "btn_avvia")->text(), "⏹ Ferma");

    // Without auto-add the contact is only listed.
    invia(l, {"k1abc"});
    EXPECT_EQ(w->qsos_caricati.size(), 3);
    EXPECT_FALSE(w->_log_modificato);
    const QStringList riga = {"20230224", "1430", "K1ABC", "20m", "FT8", "-10", "-12", "FN42"};
    for (int col = 0; col < 8; ++col)
        EXPECT_EQ(cella(l, 0, col), riga[col]);

    trova<QCheckBox>(*l, "chk_auto_add")->setChecked(true);
    invia(l, {"w1aw"});
    EXPECT_EQ(cella(l, 0, 2), "W1AW"); // newest at the top
    EXPECT_EQ(cella(l, 1, 2), "K1ABC");
    ASSERT_EQ(w->qsos_caricati.size(), 4);
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "W1AW", "BB1B", "CC1C"}));
    const QsoPtr nuovo = w->qsos_caricati[1];
    EXPECT_EQ(campi(*nuovo), (QStringList{"call=W1AW", "gridsquare=FN42", "freq=14.074", "band=20m", "mode=FT8",
                                          "rst_sent=-10", "rst_rcvd=-12", "qso_date=20230224", "time_on=143000",
                                          "name=Bob", "tx_pwr=100", "comment=tnx"}));
    EXPECT_NE(nuovo, l->_qso_ricevuti(0)); // the log has a record of its own
    EXPECT_TRUE(l->_qso_ricevuti(0)->contains(u"time_off"));
    EXPECT_TRUE(w->_log_modificato);
    // The filter is dropped: the view is the whole log and the grid shows it.
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_EQ(w->tree->model()->rowCount(), 4);
    EXPECT_TRUE(p->calls().empty());

    clic(*l, "btn_avvia");
    EXPECT_FALSE(l->_running());
    EXPECT_EQ(stato(l), "○ Fermo");
    EXPECT_EQ(trova<QPushButton>(*l, "btn_avvia")->text(), "▶ Avvia ascolto");
}

// With the whole log in view, a contact joins the grid as one new row: the other rows are
// not reset, the selection stays on its record and the status bar counts the new one. A
// heading sort in force is dropped by the whole refresh, as a filter is.
TEST_F(FinestraWsjtx, AutoAddedContactsJoinTheGridInPlaceOfAWholeRefresh)
{
    QAbstractItemModel* m = w->tree->model();
    int azzerate = 0;
    QList<int> inserite;
    QObject::connect(m, &QAbstractItemModel::modelReset, [&] { ++azzerate; });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int da, int a) {
        for (int r = da; r <= a; ++r)
            inserite << r;
    });
    w->tree->selectionModel()->select(m->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(w->_last_tree_sel, QList<int>{1}); // BB1B

    const QsoPtr nuovo = make_qso({{"call", "W1AW"}, {"qso_date", "20230224"}, {"time_on", "1300"}});
    w->_add_al_log({nuovo});
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "W1AW", "BB1B", "CC1C"}));
    EXPECT_EQ(azzerate, 0);
    EXPECT_EQ(inserite, QList<int>{1});
    ASSERT_EQ(m->rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(m->index(r, 0).data(QsoTableModel::RuoloIdRiga).toInt(), r);
    EXPECT_EQ(w->_last_tree_sel, QList<int>{2}); // still BB1B
    EXPECT_TRUE(w->tree->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_TRUE(w->sb_qso->text().contains(u'4')) << w->sb_qso->text().toStdString();
    EXPECT_TRUE(w->_log_modificato);

    // Each row shows its own record: two contacts of one drain at two places, then one that
    // fills a column no record filled (laid out by the whole refresh).
    const auto mostrati = [&] {
        QStringList l;
        const int c = griglia::indice_colonna(u"call");
        for (int r = 0; r < m->rowCount(); ++r)
            l << m->index(r, c).data().toString();
        return l;
    };
    w->_add_al_log({make_qso({{"call", "ZZ9Z"}, {"qso_date", "20240101"}, {"time_on", "0000"}}),
                    make_qso({{"call", "A0A"}, {"qso_date", "20000101"}, {"time_on", "0000"}})});
    EXPECT_EQ(azzerate, 0);
    EXPECT_EQ(mostrati(), calls(w->qsos_caricati));
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"A0A", "AA1A", "W1AW", "BB1B", "ZZ9Z", "CC1C"}));
    w->_add_al_log({make_qso({{"call", "SA1T"}, {"qso_date", "20230225"}, {"time_on", "0000"}, {"sat_name", "AO-7"}})});
    EXPECT_EQ(azzerate, 1);
    EXPECT_EQ(mostrati(), calls(w->qsos_caricati));
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    azzerate = 0;

    // Sorted by a heading: the whole refresh shows the log in its own order again.
    w->_sort_tree(QStringLiteral("call"));
    inserite.clear();
    w->_add_al_log({make_qso({{"call", "AB1C"}, {"qso_date", "20250101"}, {"time_on", "0000"}})});
    EXPECT_EQ(azzerate, 2); // the sort, then the refresh
    EXPECT_TRUE(inserite.isEmpty());
    EXPECT_EQ(m->index(7, 0).data(QsoTableModel::RuoloIdRiga).toInt(), 7);
    EXPECT_EQ(calls(w->qsos_caricati).last(), "AB1C");
    EXPECT_EQ(mostrati(), calls(w->qsos_caricati));
}

TEST_F(FinestraWsjtx, StopThenStartWithinASecondGivesOneRowPerDatagram)
{
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    avvia(l);
    invia(l, {"K1AA"});
    clic(*l, "btn_avvia");
    clic(*l, "btn_avvia");
    ASSERT_TRUE(l->_running());
    invia(l, {"K2BB", "K3CC"});
    QTest::qWait(500); // a second drain finds nothing more
    EXPECT_EQ(l->righe(), 3);
    EXPECT_EQ(cella(l, 0, 2), "K3CC");
    EXPECT_EQ(cella(l, 2, 2), "K1AA");
}

TEST_F(FinestraWsjtx, MulticastAddressJoinsTheGroup)
{
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    avvia(l, QStringLiteral("239.255.0.0"));
    if (!l->_running()) {
        ASSERT_EQ(p->kinds(), QStringList{"error"});
        GTEST_SKIP() << "multicast join refused here: " << p->calls()[0].text.toStdString();
    }
    EXPECT_EQ(stato(l), QStringLiteral("● Multicast 239.255.0.0:%1").arg(porta));
    QUdpSocket s;
    s.writeDatagram(QsoLoggedWsjtx{}.bytes(), QHostAddress(QStringLiteral("239.255.0.0")), porta);
    if (!QTest::qWaitFor([&] { return l->righe() == 1; }, 30000))
        GTEST_SKIP() << "multicast datagrams do not loop back here";
    EXPECT_EQ(cella(l, 0, 2), "K1ABC");
}

TEST_F(FinestraWsjtx, BadPortsWarnAndLeaveTheWindowStopped)
{
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    trova<QLineEdit>(*l, "entry_porta")->setText(QStringLiteral("22x7"));
    clic(*l, "btn_avvia");
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].kind, "warning");
    EXPECT_EQ(p->calls()[0].title, "Porta non valida");
    EXPECT_EQ(p->calls()[0].text, "Inserisci un numero di porta valido.");

    QUdpSocket occupante;
    ASSERT_TRUE(occupante.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    for (const QString& t : {QString::number(occupante.localPort()), QStringLiteral("70000")}) {
        p->clear();
        trova<QLineEdit>(*l, "entry_porta")->setText(QStringLiteral(" %1 ").arg(t));
        clic(*l, "btn_avvia");
        ASSERT_EQ(p->calls().size(), 1u);
        EXPECT_EQ(p->calls()[0].kind, "error");
        EXPECT_EQ(p->calls()[0].title, "Errore");
        EXPECT_TRUE(p->calls()[0].text.startsWith("Impossibile aprire la porta " + t + ":\n"))
            << p->calls()[0].text.toStdString();
        EXPECT_FALSE(l->_running());
        EXPECT_EQ(stato(l), "○ Fermo");
    }
}

// "127.0.0" would be read as 127.0.0.0, a listener nothing ever reaches: only a whole dotted
// quad is listened on, and the status names the address listened on.
TEST_F(FinestraWsjtx, OnlyAWholeDottedQuadIsListenedOnAndTheStatusNamesIt)
{
    WSJTXListener* l = apri();
    for (const char* indirizzo : {"127.0.0", "127.1", "239.255", "127.0.0.256", "127.0.0.1.1", "localhost"}) {
        SCOPED_TRACE(indirizzo);
        p->clear();
        avvia(l, QString::fromLatin1(indirizzo));
        ASSERT_EQ(p->calls().size(), 1u);
        EXPECT_EQ(p->calls()[0].kind, "error");
        EXPECT_EQ(p->calls()[0].title, "Errore");
        EXPECT_EQ(p->calls()[0].text, QStringLiteral("Impossibile aprire la porta %1:\nInvalid IPv4 address: %2")
                                          .arg(porta)
                                          .arg(QString::fromLatin1(indirizzo)));
        EXPECT_FALSE(l->_running());
        EXPECT_EQ(stato(l), "○ Fermo");
    }

    p->clear();
    avvia(l);
    ASSERT_TRUE(l->_running());
    EXPECT_EQ(stato(l), QStringLiteral("● In ascolto su 127.0.0.1:%1").arg(porta));
    clic(*l, "btn_avvia");
    imposta_lingua(QStringLiteral("EN"));
    avvia(l, QStringLiteral(" 127.000.0.01 "));
    ASSERT_TRUE(l->_running());
    EXPECT_EQ(stato(l), QStringLiteral("● Listening on 127.0.0.1:%1").arg(porta));
    imposta_lingua(QStringLiteral("IT"));
    invia(l, {"K1AA"});
    EXPECT_TRUE(p->calls().empty());
}

// Datagrams with an empty call, a NUL in the call or a frequency of 2^64-1 Hz are listed as
// refused and never reach the log, neither by auto-add nor by add-selected.
TEST_F(FinestraWsjtx, ContactsWithABadCallOrFrequencyAreListedAsRefusedAndNeverAdded)
{
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    trova<QCheckBox>(*l, "chk_auto_add")->setChecked(true);
    avvia(l);
    QsoLoggedWsjtx vuoto, nul, frequenza, buono;
    vuoto.call = "";
    nul.call = QByteArray("k1\0abc", 6);
    frequenza.hz = ~0ull;
    buono.call = "w1aw";
    for (const QsoLoggedWsjtx* m : {&vuoto, &nul, &frequenza, &buono})
        ASSERT_TRUE(invia_datagramma(m->bytes(), porta));
    ASSERT_TRUE(QTest::qWaitFor([&] { return l->righe() == 4; }, 30000));

    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "W1AW", "BB1B", "CC1C"}));
    EXPECT_TRUE(w->_log_modificato);
    const auto* t = trova<QTableView>(*l, "tabella_qso");
    const struct {
        const char* call;
        const char* motivo;
    } righe[] = {
        {"W1AW", ""},
        {"✗ K1ABC", "nessuna radio lavora su 18446744073709.551615 MHz"},
        {"✗ K1?ABC", "«K1?ABC» non è un nominativo"},
        {"✗ —", "manca il call"},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cella(l, r, 2), QString::fromUtf8(righe[r].call));
        EXPECT_EQ(l->rifiuto(r), QString::fromUtf8(righe[r].motivo));
        const QVariant suggerimento = t->model()->index(r, 4).data(Qt::ToolTipRole);
        if (*righe[r].motivo)
            EXPECT_EQ(suggerimento.toString(), "Non aggiunto al log: " + QString::fromUtf8(righe[r].motivo) + ".");
        else
            EXPECT_FALSE(suggerimento.isValid());
    }

    // Chosen by hand with a good one, they are still left out, and the report says so.
    seleziona(l, {0, 1, 2, 3});
    clic(*l, "btn_aggiungi_sel");
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].text, "1 QSO aggiunti al log.\n3 QSO non aggiunti: call o frequenza non validi.");
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "W1AW", "W1AW", "BB1B", "CC1C"}));
}

// 255.255.255.255 could be bound, and the window would have shown green while no contact
// could ever arrive.
TEST_F(FinestraWsjtx, ABroadcastAddressIsRefusedWithAMessage)
{
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        p->clear();
        avvia(l, QStringLiteral("255.255.255.255"));
        ASSERT_EQ(p->kinds(), QStringList{"error"});
        EXPECT_EQ(p->calls()[0].text,
                  QByteArray(lingua) == "IT"
                      ? QStringLiteral("Impossibile aprire la porta %1:\n255.255.255.255 è un indirizzo broadcast: non "
                                       "riceve i QSO che WSJT-X invia a questo computer. Lascia vuoto per 127.0.0.1, "
                                       "oppure scrivi un indirizzo di questo computer o un gruppo multicast "
                                       "(239.255.0.0).")
                            .arg(porta)
                      : QStringLiteral("Cannot open port %1:\n255.255.255.255 is a broadcast address: it does not "
                                       "receive the QSOs that WSJT-X sends to this computer. Leave it empty for "
                                       "127.0.0.1, or enter an address of this computer or a multicast group "
                                       "(239.255.0.0).")
                            .arg(porta));
        EXPECT_FALSE(l->_running());
        EXPECT_EQ(stato(l), "○ Fermo"); // the window's texts are those it was built with
    }
    imposta_lingua(QStringLiteral("IT"));
}

TEST_F(FinestraWsjtx, AddSelectedAddsEachRowAsANewContactEveryTime)
{
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    clic(*l, "btn_aggiungi_sel");
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Nessuna selezione");
    EXPECT_EQ(p->calls()[0].text, "Seleziona un QSO dalla lista.");
    EXPECT_EQ(w->qsos_caricati.size(), 3);

    avvia(l);
    invia(l, {"K1AA", "K2BB"});
    p->clear();
    seleziona(l, {0, 1});
    clic(*l, "btn_aggiungi_sel");
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Aggiunti");
    EXPECT_EQ(p->calls()[0].text, "2 QSO aggiunti al log.");
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "K2BB", "K1AA", "BB1B", "CC1C"}));
    EXPECT_TRUE(w->_log_modificato);

    // A row keeps its contact while newer ones push it down; adding it again adds it again.
    seleziona(l, {1});
    invia(l, {"K3CC"});
    EXPECT_EQ(cella(l, 2, 2), "K1AA");
    clic(*l, "btn_aggiungi_sel");
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "K2BB", "K1AA", "K1AA", "BB1B", "CC1C"}));
    EXPECT_NE(w->qsos_caricati[2], w->qsos_caricati[3]);
}

TEST_F(FinestraWsjtx, AddQsoDialogOpenDuringTheResortWritesOnlyItsOwnContact)
{
    const QStringList campi_a = campi(*a), campi_b = campi(*b), campi_c = campi(*c);
    w->apri_aggiungi_qso();
    AggiungiQsoDialog* d = w->_aggiungi_qso_dlg;
    ASSERT_TRUE(d);
    QTest::keyClicks(d->_aq_call, QStringLiteral("i1abc"));

    // The grid row the operator selected before the re-sort is not carried onto another
    // contact: the selection stays on its own.
    w->tree->selectionModel()->select(w->tree->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    trova<QCheckBox>(*l, "chk_auto_add")->setChecked(true);
    avvia(l);
    invia(l, {"K1AA", "K2BB"}, 0); // 00:00, before every contact of that day
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K1AA", "K2BB", "AA1A", "BB1B", "CC1C"}));
    const QModelIndexList scelte = w->tree->selectionModel()->selectedRows();
    ASSERT_EQ(scelte.size(), 1);
    EXPECT_EQ(w->qsos_caricati[scelte[0].data(QsoTableModel::RuoloIdRiga).toInt()], c);

    clic(*d, "addqso_btn_inserisci");
    ASSERT_EQ(w->qsos_caricati.size(), 6);
    EXPECT_EQ(w->qsos_caricati.last()->get(u"call"), "I1ABC");
    EXPECT_EQ(campi(*a), campi_a);
    EXPECT_EQ(campi(*b), campi_b);
    EXPECT_EQ(campi(*c), campi_c);
    EXPECT_EQ(w->qsos_caricati[0]->get(u"call"), "K1AA");
    EXPECT_EQ(w->qsos_caricati[0]->get(u"time_on"), "000000");

    // The next contact from WSJT-X re-sorts the dialog's contact in with the rest.
    invia(l, {"K4DD"});
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K1AA", "K2BB", "AA1A", "K4DD", "BB1B", "CC1C", "I1ABC"}));
    d->close();
}

// The pointer rests on a received contact when another datagram comes: the row under it stays
// that contact (a long list scrolls by the new row; a short one keeps it back until the pointer
// leaves), so the click then picks the contact aimed at, and Add selected adds it.
TEST_F(FinestraWsjtx, AClickAimedBeforeADatagramPicksTheContactAimedAt)
{
    struct Caso {
        const char* nome;
        int righe;     // contacts listed before
        bool auto_add; // on, the log tells when the datagram has come
    };
    const Caso casi[] = {{"short list", 2, true}, {"long list", 20, false}};
    WSJTXListener* l = apri();
    ASSERT_TRUE(l);
    w->hide(); // the pointer goes to the listener, not to the main window under it
    l->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l));
    avvia(l);
    auto* t = trova<QTableView>(*l, "tabella_qso");
    QWidget* vista = t->viewport();
    int inviati = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        trova<QCheckBox>(*l, "chk_auto_add")->setChecked(c.auto_add);
        QTest::mouseMove(trova<QPushButton>(*l, "btn_avvia"));
        t->clearSelection();
        t->setCurrentIndex({}); // no scroll of the view's own to the row clicked before
        const int prima = l->righe();
        for (int i = 0; i < c.righe; ++i) {
            QsoLoggedWsjtx m;
            m.call = QStringLiteral("K%1AA").arg(inviati++).toLatin1();
            ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return l->righe() == prima + c.righe; }, 30000));
        t->scrollToTop();
        const QModelIndex mirata = t->model()->index(1, 2);
        const QString call = mirata.data().toString();
        const QPoint punto = t->visualRect(mirata).center();
        QTest::mouseMove(vista, punto);

        const qsizetype nel_log = w->qsos_caricati.size();
        QsoLoggedWsjtx m;
        m.call = "W1NEW";
        ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return c.auto_add ? w->qsos_caricati.size() == nel_log + 1 : l->righe() == prima + c.righe + 1; },
            30000));
        EXPECT_EQ(t->indexAt(punto).data().toString(), call);
        QTest::mouseClick(vista, Qt::LeftButton, {}, punto);
        const QsoList log_prima = w->qsos_caricati;
        QTest::mouseMove(trova<QPushButton>(*l, "btn_aggiungi_sel"));
        clic(*l, "btn_aggiungi_sel");
        QStringList aggiunti;
        for (const QsoPtr& q : w->qsos_caricati)
            if (!log_prima.contains(q))
                aggiunti << q->get(u"call");
        EXPECT_EQ(aggiunti, QStringList{call});
        // The pointer has left for the button: the new contact is listed on top.
        ASSERT_TRUE(QTest::qWaitFor([&] { return l->righe() == prima + c.righe + 1; }, 30000));
        EXPECT_EQ(cella(l, 0, 2), "W1NEW");
        p->clear();
    }
}
