// The main window's side of the station profiles.

#include "scripted_prompts.h"
#include "test_env.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace ludrano;
using namespace ludrano::test;

// Applies a station profile read from a JSON file and checks the window's fields, button label and
// row colour flag against it. It then loads a log and reads the profile file back from disk, and
// finally applies an empty profile to clear the active one.
TEST_F(HomeTest, ApplyingAProfileAndRememberingTheLastLog)
{
    PromptsScope p;
    Finestra w;
    const QString profili = home.file(".adif_vek_profili.json");
    scrivi(profili, R"({"Casa":{"nome":"Casa","callsign":"QX0AB","locator":"JN45","pref_colora_righe":false,
                        "clublog_password":"segreta"}})");
    w->_applica_profilo(w->_carica_profili()["Casa"]);
    EXPECT_EQ(w->entry_owner->text(), "QX0AB");
    EXPECT_EQ(w->entry_details->text(), "JN45");
    EXPECT_EQ(w->btn_profili->text(), "Casa");
    EXPECT_EQ(w->profilo_attivo.value_or(""), "Casa");
    EXPECT_FALSE(w->var_colora_righe);

    // The fixture has no ultimo_log_path, so finding it below means the file was rewritten after
    // this setup.
    const QString log = scrivi(home.file("a.adi"), "<EOH><CALL:2>K1<EOR>");
    w->_carica_adif_da_path(log);
    QFile f(profili);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    // Matches raw bytes, including the space after the colon, so a change in JSON spacing fails
    // here too.
    EXPECT_TRUE(testo.contains("\"ultimo_log_path\": \"" + log.toUtf8() + "\""));
    EXPECT_FALSE(testo.contains("segreta")); // the rewrite moved the old clear secret to the store

    w->_applica_profilo(nlohmann::ordered_json::object()); // a profile without a name: none active
    EXPECT_FALSE(w->profilo_attivo);
    EXPECT_EQ(w->btn_profili->text(), "—");
}
