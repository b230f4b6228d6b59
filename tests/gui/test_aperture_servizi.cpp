// The openers of the tools of other areas refuse what their tool cannot work without.

#include "gui/dialogs/dxcluster_window.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QLineEdit>
#include <QTest>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// p is declared before w, so it is built first and destroyed last: the scripted prompts outlive
// the window that raises them.
class Aperture : public HomeTest {
protected:
    // Can be called again on the same window: the openers go by the latest JSON, so each step sets
    // up just the keys it needs. The JSON must name its profile "P", the one made active here.
    void profilo(const char* json)
    {
        scrivi(home.file(QStringLiteral(".adif_vek_profili.json")), json);
        w->profilo_attivo = QStringLiteral("P");
    }
    // With no prompt raised this gives an empty string, so a missing message fails the comparison
    // instead of calling back() on an empty list.
    QString ultimo_testo() { return p->calls().empty() ? QString() : p->calls().back().text; }
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(Aperture, UploadsNeedALogAndTheirSettings)
{
    // Neither a log nor a profile exists yet, and the message is about the log: that check comes
    // before the settings.
    EXPECT_FALSE(w->apri_cloudlog_upload());
    EXPECT_EQ(p->calls().back().title, "Attenzione");
    EXPECT_EQ(ultimo_testo(), "Carica prima un file ADIF.");

    // One record is enough to get past the log check, so the next refusal comes from the settings.
    w->qsos_caricati = {make_qso({{"call", "K1AA"}})};
    profilo(R"({"P":{"cloudlog_url":"https://log.example","cloudlog_api_key":"  ","cloudlog_station":"1"}})");
    EXPECT_FALSE(w->apri_cloudlog_upload()); // a blank key is a missing key
    EXPECT_TRUE(ultimo_testo().startsWith(u"Configura")) << ultimo_testo().toStdString();

    profilo(R"({"P":{"cloudlog_url":" https://log.example ","cloudlog_api_key":"abc","cloudlog_station":"1"}})");
    const auto c = w->apri_cloudlog_upload();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->value("cloudlog_url"), "https://log.example"); // values are trimmed

    // Club Log takes the callsign from the profile, else from the sidebar.
    profilo(R"({"P":{"clublog_email":"a@b.c","clublog_password":"pw"}})");
    // Drops the two Cloudlog refusals, so that kinds() holds the Club Log warning alone.
    p->clear();
    EXPECT_FALSE(w->apri_clublog_upload());
    EXPECT_EQ(p->kinds(), QStringList{"warning"});
    w->entry_owner->setText(QStringLiteral(" QX0AB "));
    const auto cb = w->apri_clublog_upload();
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->value("callsign"), "QX0AB");

    // QO-100 falls back to the profile's locator.
    profilo(R"({"P":{"qo100_api_key":"k","locator":"JN45"}})");
    EXPECT_EQ(w->apri_qo100_upload()->value("qo100_my_grid"), "JN45");
}

TEST_F(Aperture, DownloadsNeedNoLog)
{
    // The log is still empty, and only LoTW has credentials: its download opens without a prompt,
    // while eQSL is refused with one warning.
    profilo(R"({"P":{"lotw_username":"u","lotw_password":"p"}})");
    EXPECT_TRUE(w->apri_lotw_download());
    EXPECT_TRUE(p->calls().empty());
    EXPECT_FALSE(w->apri_eqsl_download());
    EXPECT_EQ(p->kinds(), QStringList{"warning"});
}

TEST_F(Aperture, QslToolsAndTheRigDisplayRefuse)
{
    EXPECT_FALSE(w->apri_qsl_card());
    EXPECT_EQ(p->calls().back().title, "Attenzione");
    EXPECT_FALSE(w->apri_dottore_sat());
    p->clear();
    EXPECT_FALSE(w->apri_display_radio()); // no COM automation here
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "OmniRig non disponibile");
    EXPECT_TRUE(ultimo_testo().startsWith(u"OmniRig non è installato"));
}

TEST_F(Aperture, TheClusterWindowExistsOnce)
{
    w->apri_dx_cluster();
    // A QPointer turns null if its window is destroyed, so a window closed and rebuilt would not
    // pass for the same one.
    QPointer<QWidget> prima = w->_dxc_win;
    ASSERT_TRUE(prima);
    w->apri_dx_cluster();
    EXPECT_EQ(w->_dxc_win, prima);
    // Counts the children too, to catch a second window that _dxc_win does not point to.
    EXPECT_EQ(w->findChildren<DXClusterWindow*>().size(), 1);
}

TEST_F(Aperture, CtrlNOpensANewAddQsoDialogEachTime)
{
    QTest::keyClick(w->entry_search, Qt::Key_N, Qt::ControlModifier);
    QPointer<AggiungiQsoDialog> primo = w->_aggiungi_qso_dlg;
    ASSERT_TRUE(primo);
    w->apri_aggiungi_qso();
    // The member follows the newest dialog, while the first stays open as a child of the main
    // window, hence two.
    EXPECT_NE(w->_aggiungi_qso_dlg, primo);
    EXPECT_EQ(w->findChildren<AggiungiQsoDialog*>().size(), 2);
}
