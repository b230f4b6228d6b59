// Windows that show a count of the view follow the log while they are open, as contacts
// that WSJT-X logs arrive (real "QSO Logged" datagrams on loopback, with auto-add): the card
// designer, the upload windows and the activity charts count the view as it now is and act
// on it; the label window, which works on the contacts of its opening, says so.

#include "ascolto_wsjtx.h"
#include "datagrammi_wsjtx.h"
#include "gui/dialogs/charts.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/dialogs/qsl_designer.h"
#include "gui/dialogs/qsl_master.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Opens a window that counts the contacts in view, logs two more through real UDP datagrams and
// checks what the window then shows. SetUp loads three contacts and starts the listener on a free
// port; due_contatti sends the datagrams and waits for the log to grow, so it must be called after
// the window under test is open. The expected counts thus go from 3 to 5, except in the label
// window, which keeps its 3 and shows a notice.
class ConteggiSeguonoIlLog : public HomeTest {
protected:
    void SetUp() override
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("tre.adi")),
                                       "<EOH>\n"
                                       "<CALL:4>K0AA<QSO_DATE:8>20190101<TIME_ON:4>1200<BAND:3>40m<MODE:2>CW<EOR>\n"
                                       "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n"
                                       "<CALL:4>K2AA<QSO_DATE:8>20250101<TIME_ON:4>1200<BAND:3>15m<MODE:3>SSB<EOR>\n"));
        ASSERT_EQ(w->qsos_caricati.size(), 3);
        porta = porta_udp_libera();
        ASSERT_TRUE(ascolta_wsjtx(*w.get(), porta));
        p->clear();
    }
    // Two contacts logged by WSJT-X; returns once auto-add put both in the log.
    void due_contatti()
    {
        const qsizetype prima = w->qsos_caricati.size();
        for (const char* call : {"W1AW", "W2AW"}) {
            QsoLoggedWsjtx m;
            m.call = call;
            // Julian day 2460000 is 24 February 2023, a year that none of the three loaded
            // contacts has; the chart test depends on that.
            m.jd_on = m.jd_off = 2460000;
            EXPECT_TRUE(invia_datagramma(m.bytes(), porta));
        }
        // Datagrams arrive through the event loop, which qWaitFor keeps running. The target is
        // relative to the size at entry, not a fixed 5.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->qsos_caricati.size() == prima + 2; }, 30000));
    }

    PromptsScope p;
    Finestra w;
    quint16 porta = 0;
};

} // namespace

TEST_F(ConteggiSeguonoIlLog, TheCardDesignerCountsAndPrintsTheViewAsItNowIs)
{
    platform::imposta_opener([](const QString&) { return true; });
    // A scope guard, because a failed ASSERT returns from the test early and the stub must not
    // stay in place for later tests.
    const auto ripristina = qScopeGuard([] { platform::imposta_opener({}); });
    ASSERT_TRUE(w->apri_qsl_card_designer());
    QPointer<QSLCardDesignerDialog> d = w->findChild<QSLCardDesignerDialog*>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rb_tutti->text(), "Tutti i QSO (3)");
    due_contatti();
    EXPECT_EQ(d->rb_tutti->text(), "Tutti i QSO (5)");
    d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    p->queue(ScriptedPrompts::Answer(pdf));
    d->_genera_pdf();
    // The PDF is produced while the event loop runs, so the prompts can be checked only once
    // printing has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->stampa_in_corso(); }, 120000));
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_TRUE(p->calls()[1].text.startsWith(u"PDF salvato con 5 cards.")) << p->calls()[1].text.toStdString();
    d->close();
}

TEST_F(ConteggiSeguonoIlLog, TheUploadWindowsCountTheViewAsItNowIs)
{
    // Gets the address of the window's own list rather than a copy, so the new contacts can be
    // read through the same pointer.
    auto* e = new EqslUploadDialog(w.get(), &w->_qsos_attivi(), {}, QStringLiteral("QX0AB"), QStringLiteral("pw"), {});
    // Deletes the dialog before the fixture destroys its parent window; a deleted child leaves its
    // parent's list, so it is not deleted twice.
    const auto chiudi = qScopeGuard([e] { delete e; });
    auto* tutti = e->findChild<QRadioButton*>(QStringLiteral("scope_tutti"));
    ASSERT_NE(tutti, nullptr);
    EXPECT_EQ(tutti->text(), "Tutti i QSO visibili (3)");
    due_contatti();
    EXPECT_EQ(tutti->text(), "Tutti i QSO visibili (5)");
}

TEST_F(ConteggiSeguonoIlLog, TheChartsFollowTheView)
{
    w->apri_grafici();
    QPointer<GraficiDialog> d = w->findChild<GraficiDialog*>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->qsos.size(), 3);
    due_contatti();
    // The charts may catch up later than the log, hence a second wait; the QPointer turns null if
    // the dialog goes away meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d && d->qsos.size() == 5; }, 30000));
    EXPECT_EQ(GraficiDialog::_conta(d->qsos).per_anno.value(QStringLiteral("2023")), 2);
    d->close();
}

TEST_F(ConteggiSeguonoIlLog, TheLabelWindowSaysItShowsTheContactsOfItsOpening)
{
    ASSERT_TRUE(w->apri_qsl_card());
    QPointer<QSLMasterDialog> d = w->_qsl_master_dlg;
    ASSERT_TRUE(d);
    auto* avviso = d->findChild<QLabel*>(QStringLiteral("lbl_log_cambiato"));
    ASSERT_NE(avviso, nullptr);
    // isHidden reads the label's own hidden state, so the result doesn't depend on whether the
    // dialog is on screen.
    EXPECT_TRUE(avviso->isHidden());
    due_contatti();
    EXPECT_FALSE(avviso->isHidden());
    EXPECT_EQ(avviso->text(), "I QSO sullo schermo sono cambiati dall'apertura (ora 5): questa finestra mostra i 3 QSO "
                              "di allora. Chiudila e riaprila per vederli come sono ora.");
    EXPECT_EQ(d->qsos_tutti.size(), 3);
    d->_chiudi();
}
