// The DX cluster's rig and log hooks in the main window: a double-clicked spot fills the
// Add-QSO dialog, QSY through a scripted OmniRig, and the rig's mode diagnostics.

#include "config.h"
#include "gui/dialogs/aggiungi_qso.h"
#include "gui/dialogs/diagnostica_modi.h"
#include "gui/dialogs/dxcluster_window.h"
#include "host_windows_scriptato.h"
#include "peer_cat_pty.h"
#include "radio/omnirig.h"
#include "rig_simulato.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace ludrano;
using namespace ludrano::test;

namespace {

Spot sp(const char* dx, const char* freq, const char* banda, const char* modo)
{
    return {QStringLiteral("12:34"), QString::fromLatin1(dx), QString::fromLatin1(freq), QString::fromLatin1(banda),
            QString::fromLatin1(modo), QStringLiteral("QA8CLB"), QStringLiteral("CQ")};
}

class ClusterRadio : public HomeTest {
protected:
    PromptsScope prompts;
    Finestra w;
    DXClusterWindow* c = nullptr;
    QTableView* tabella = nullptr;

    void SetUp() override
    {
        w->_radiobar_job->stop();
        w->ritardo_riempimento_ms = 30;
        w->apri_dx_cluster();
        c = static_cast<DXClusterWindow*>(w->_dxc_win.data());
        ASSERT_TRUE(c);
        tabella = c->findChild<QTableView*>(QStringLiteral("tabella_spot"));
        ASSERT_TRUE(tabella);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c));
        // Newest first: row 0 is the last shown.
        c->_mostra_spot(sp("QA7QO", "2400250.0", "?", ""));
        c->_mostra_spot(sp("QA1CW", "7074", "40M", "ft8"));
        c->_mostra_spot(sp("QA9XYZ", "14025.0", "20M", "CW"));
    }

    void doppio_clic(int riga)
    {
        const QRect r = tabella->visualRect(tabella->model()->index(riga, 1));
        QTest::mouseClick(tabella->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tabella->viewport(), Qt::LeftButton, {}, r.center());
    }
    AggiungiQsoDialog* dialogo() { return w->_aggiungi_qso_dlg.data(); }

    std::shared_ptr<RigSimulato> omnirig(QTemporaryDir& radice)
    {
        auto host = std::make_shared<HostWindowsScriptato>(radice.path());
        auto rig = RigSimulato::standard();
        auto server = std::make_shared<ServerSimulato>();
        server->rig[QStringLiteral("Rig1")] = rig;
        host->server = server;
        host->in_esecuzione = true;
        w->_omnirig_reale_own = std::make_unique<OmniRigControl>(host);
        w->_omnirig_reale = w->_omnirig_reale_own.get();
        w->_imposta_backend_radio(QStringLiteral("omnirig"));
        return rig;
    }
};

} // namespace

TEST_F(ClusterRadio, ADoubleClickedSpotFillsTheAddQsoDialog)
{
    // No dialog yet: a new one, filled a moment later.
    doppio_clic(0);
    ASSERT_TRUE(dialogo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo()->_aq_call->text() == u"QA9XYZ"; }, 2000));
    EXPECT_EQ(dialogo()->_aq_freq->text(), "14.025");
    EXPECT_EQ(dialogo()->_aq_var_banda->currentText(), "20m");
    EXPECT_EQ(dialogo()->_aq_var_modo->currentText(), "CW");

    // With the dialog open: filled at once, the same dialog.
    AggiungiQsoDialog* primo = dialogo();
    doppio_clic(1);
    EXPECT_EQ(dialogo(), primo);
    EXPECT_EQ(primo->_aq_call->text(), "QA1CW");
    EXPECT_EQ(primo->_aq_freq->text(), "7.074");
    EXPECT_EQ(primo->_aq_var_banda->currentText(), "40m");
    EXPECT_EQ(primo->_aq_var_modo->currentText(), "FT8");

    // A spot off the cluster's bands takes the band of its frequency; without a mode the
    // choice stays.
    doppio_clic(2);
    EXPECT_EQ(primo->_aq_freq->text(), "2400.25");
    EXPECT_EQ(primo->_aq_var_banda->currentText(), "13cm");
    EXPECT_EQ(primo->_aq_var_modo->currentText(), "FT8");

    // After that dialog closed, a new one.
    primo->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogo(); }, 2000));
    doppio_clic(0);
    ASSERT_TRUE(dialogo());
    EXPECT_NE(dialogo(), primo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo()->_aq_call->text() == u"QA9XYZ"; }, 2000));
}

TEST_F(ClusterRadio, ContextMenuAndCopyCallsign)
{
    EXPECT_FALSE(c->_menu_contestuale(QPoint(5, tabella->viewport()->height() - 2))); // below the rows
    QMenu* m = c->_menu_contestuale(tabella->visualRect(tabella->model()->index(1, 0)).center());
    ASSERT_TRUE(m);
    QStringList voci;
    for (QAction* a : m->actions())
        voci << a->text();
    EXPECT_EQ(voci, (QStringList{"➕ Aggiungi QSO con questo call", "📻 QSY radio su questa spot", "📋 Copia callsign"}));
    ASSERT_EQ(tabella->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tabella->selectionModel()->selectedRows()[0].row(), 1);
    m->actions()[2]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "QA1CW");
    delete m;
}

TEST_F(ClusterRadio, QsyAndModeDiagnosticsThroughOmniRig)
{
    // This system has no OmniRig: warnings, no window.
    c->_diagnostica_modi();
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].text, T("dxc_omnirig_assente"));
    EXPECT_TRUE(w->findChildren<DiagnosticaModiWindow*>().isEmpty());

    QTemporaryDir radice;
    auto rig = omnirig(radice);
    tabella->selectRow(0);
    c->_qsy_da_spot();
    EXPECT_TRUE(rig->registro.contains("SetSimplexMode(14025000)")) << rig->registro.join(u' ').toStdString();
    // Above what OmniRig can carry: refused with the warning, never a wrapped frequency.
    c->_mostra_spot(sp("QA5UP", "2147483.648", "?", ""));
    tabella->selectRow(0);
    prompts->clear();
    const int scritture = rig->registro.size();
    c->_qsy_da_spot();
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].text, T("dxc_qsy_errore"));
    EXPECT_EQ(rig->registro.size(), scritture);

    rig->valori[QStringLiteral("Freq")] = 14074000;
    rig->valori[QStringLiteral("Mode")] = 0x0A000000;
    rig->valori[QStringLiteral("StatusStr")] = QStringLiteral("OK");
    c->_diagnostica_modi();
    auto finestre = w->findChildren<DiagnosticaModiWindow*>();
    ASSERT_EQ(finestre.size(), 1);
    finestre[0]->leggi();
    EXPECT_EQ(finestre[0]->testo->toPlainText(), "Mode = 0x0A000000 (167772160)  →  USB-D   freq=14074000   [OK]\n");
    finestre[0]->leggi_ini();
    EXPECT_TRUE(finestre[0]->testo->toPlainText().contains("\n=== Configurazione OmniRig (.ini) ===\n"));
}

TEST_F(ClusterRadio, QsyThroughSdrConsoleLeavesTheWindowFree)
{
    // The radio holds back its answer to the set command, and the link would wait far longer
    // than the test: the tuning is under way until the test lets the answer go.
    w->tempi_sdr = {60000, 60000};
    PeerCatPty peer;
    ASSERT_TRUE(peer.pronto());
    peer.rispondi("FA00014025000;", "FA00014025000;");
    peer.trattieni("FA00014025000;");
    w->_imposta_backend_radio(QStringLiteral("sdrconsole"), peer.percorso());
    auto* stato = c->findChild<QLabel*>(QStringLiteral("lbl_stato"));
    ASSERT_TRUE(stato);
    tabella->selectRow(0);
    c->_qsy_da_spot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.trattenuti() == 1; }, 60000));

    // While the radio is busy with it, a double-click on another spot fills the Add-QSO dialog.
    doppio_clic(1);
    ASSERT_TRUE(dialogo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo()->_aq_call->text() == u"QA1CW"; }, 60000));
    EXPECT_EQ(peer.trattenuti(), 1);
    EXPECT_NE(stato->text(), u"📻 QSY: QA9XYZ su 14025.0 kHz");

    peer.rilascia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stato->text() == u"📻 QSY: QA9XYZ su 14025.0 kHz"; }, 60000));
    EXPECT_EQ(peer.comandi(), (QList<QByteArray>{"FA00014025000;"}));
}
