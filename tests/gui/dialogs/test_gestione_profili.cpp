// The profiles manager and the profile form, driven headless on real files and an
// in-memory credential store.

#include "config.h"
#include "core/profili.h"
#include "gui/dialogs/gestione_profili.h"
#include "platform/credenziali.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

using namespace ludrano;
using namespace ludrano::test;
using Json = nlohmann::ordered_json;

namespace {

using Voci = std::map<std::pair<QString, QString>, QString>;

// Runs the profiles manager and its form against a JSON file in the test home, with credentials in
// an in-memory store and prompts answered by a script. A typical test writes the file, builds a
// main window and a GestioneProfiliDialog on it, acts through nuovo, modifica, elimina or usa,
// then checks the file, the store, the prompts and the rows. The form is modal and blocks the call
// that opens it, so al_modulo has to be queued before that call. The file is held as ordered JSON
// because the order of profiles is part of what is checked.
class GestioneProfili : public HomeTest {
protected:
    // Each test has a store of its own, put in place before the test body builds a window.
    // TearDown swaps in an empty one, so that no credential reaches the next test.
    void SetUp() override { platform::imposta_credenziali(store); }
    void TearDown() override { platform::imposta_credenziali(std::make_shared<platform::CredenzialiInMemoria>()); }

    QString path() const { return home.file(".adif_vek_profili.json"); }
    // Gives the bytes as they stand, and none when the file can't be opened. Tests on a broken
    // file or on leaked secrets use this, since file() throws on text that is not JSON.
    QByteArray grezzo() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Json file() const { return Json::parse(grezzo().toStdString()); }
    void scrivi_file(const Json& j) const { scrivi(path(), QByteArray::fromStdString(j.dump(2))); }
    // Names come in file order, so comparing the result also checks where a profile was put.
    static std::vector<std::string> nomi(const Json& j)
    {
        std::vector<std::string> out;
        for (const auto& [k, v] : j.items())
            out.push_back(k);
        return out;
    }

    std::shared_ptr<platform::CredenzialiInMemoria> store = std::make_shared<platform::CredenzialiInMemoria>();
    PromptsScope p;
};

// Fills the form that opens next with `testi` (key to text) and confirms it; `poi` runs
// after Confirm while the form may still be open (a refusal). A form left open is cancelled.
void al_modulo(std::map<std::string, QString> testi, std::function<void(DialogoProfilo&)> poi = {})
{
    // Nothing happens until an event loop runs, which is the form's own once the caller opens it.
    // By then al_modulo has returned, so the lambda owns its texts and callback instead of
    // referring to them.
    QTimer::singleShot(0, [testi = std::move(testi), poi = std::move(poi)] {
        auto* f = qobject_cast<DialogoProfilo*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "no profile form open";
            // Closing whatever other modal window is open lets its loop end; otherwise the test
            // would hang rather than fail.
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        // Fields not named in `testi` keep the text the form opened with, so an empty map confirms
        // the profile as shown.
        for (const auto& [k, v] : testi)
            f->campo(k.c_str())->setText(v);
        premi(*f, QStringLiteral("conferma"));
        if (poi)
            poi(*f);
        // After a refusal the form is still open, and the call that opened it would not return
        // without this.
        if (f->isVisible())
            f->reject();
    });
}

// Rows are named from 0 in list order. A null result is a valid answer here: tests use it to show
// that a row does not exist.
QFrame* riga(GestioneProfiliDialog& d, int i)
{
    return d.elenco()->findChild<QFrame*>(QStringLiteral("riga_%1").arg(i));
}
// The placeholder text keeps a missing row from being dereferenced and names that row in the
// failure message. stile_riga does the same.
QString testo_riga(GestioneProfiliDialog& d, int i)
{
    const QLabel* l = figlio_di<QLabel>(d.elenco(), QStringLiteral("testo_%1").arg(i));
    return l ? l->text() : QStringLiteral("<no text of row %1>").arg(i);
}
QString stile_riga(GestioneProfiliDialog& d, int i)
{
    const QFrame* r = riga(d, i);
    return r ? r->styleSheet() : QStringLiteral("<no row %1>").arg(i);
}
// A missing button fails the test and gives a stand-in (see trova).
QPushButton* bottone(GestioneProfiliDialog& d, const char* tipo, int i)
{
    // Builds names such as "usa_1" or "del_0", with the same numbering as the rows.
    return trova<QPushButton>(*d.elenco(), QStringLiteral("%1_%2").arg(QLatin1String(tipo)).arg(i));
}

// A carries keys the form does not have, among them an unknown one with the value 51.0, to show
// that saving leaves them alone. B has only the basic fields, without a qth or a default mark.
// Tests that need other content change a copy.
const Json DUE = Json::parse(R"({
  "A": {"nome": "A", "callsign": "QX0AA", "locator": "JN45", "qth": "Casa", "default": true,
        "toolbar1_ordine": ["apri"], "colonne_nascoste": ["note"], "radio_backend": "sdrconsole",
        "pref_ricorda_tema": false, "ultimo_log_path": "/log/a.adi", "ignota": 51.0},
  "B": {"nome": "B", "callsign": "QX0BB", "locator": "JN46"}
})");

} // namespace

TEST(DialogoProfilo, ShowsTheProfileAndReturnsAllFieldsTrimmed)
{
    PromptsScope p;
    // The zone is a number here and the form returns it as text. "ignota" has no field, so it must
    // be absent from the result.
    const Json dati = Json::parse(R"({"nome":"Casa","callsign":"QX0AB","cq_zone":15,"lotw_password":"pw",
                                      "qo100_api_key":"k1","ignota":"x"})");
    DialogoProfilo d(nullptr, QStringLiteral("Titolo"), &dati);
    EXPECT_EQ(d.windowTitle(), "Titolo");
    EXPECT_GE(d.width(), 440);
    EXPECT_EQ(d.minimumWidth(), d.maximumWidth());
    // At its opening size nothing is cut and nothing scrolls sideways; the TQSL hint is a
    // path of this platform.
    d.show();
    // Lets the layout settle first, as the widths read below mean nothing before that.
    QApplication::processEvents();
    // The size hint is the width the whole text needs, so a narrower label would be cut.
    for (QLabel* l : d.findChildren<QLabel*>())
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GE(scroll->viewport()->width(), scroll->widget()->minimumSizeHint().width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    ASSERT_TROVA(QPushButton, sfoglia, d, "sfoglia_tqsl");
    EXPECT_LE(sfoglia->geometry().right(), scroll->viewport()->width());
#ifndef Q_OS_WIN
    EXPECT_EQ(d.campo("lotw_tqsl_path")->placeholderText().contains(u'\\'), false);
#endif
    EXPECT_EQ(d.campo("cq_zone")->text(), "15");
    EXPECT_EQ(d.campo("locator")->text(), "");
    EXPECT_EQ(d.campo("locator")->placeholderText(), "es. KM28ve");
    // Checked both ways: masked fields hide their text and all the others show it.
    for (const CampoProfilo& c : CAMPI_PROFILO)
        EXPECT_EQ(d.campo(c.chiave)->echoMode() == QLineEdit::Password, c.mascherato) << c.chiave;
    EXPECT_EQ(d.campo("qo100_api_key")->echoMode(), QLineEdit::Normal); // API keys are shown plainly

    d.campo("nome")->setText(QStringLiteral("  Casa nuova "));
    d.campo("callsign")->setText(QStringLiteral(" qx0vek/p "));
    d.campo("qth")->setText(QStringLiteral(" Valdrezzo "));
    d.campo("lotw_password")->setText(QString());
    premi(d, QStringLiteral("conferma"));
    EXPECT_TRUE(p->calls().empty());
    ASSERT_TRUE(d.risultato());
    const Json& r = *d.risultato();
    // This has to stop the test on a mismatch, because the loop below uses the position in the
    // result as an index into CAMPI_PROFILO.
    ASSERT_EQ(r.size(), CAMPI_PROFILO.size());
    std::size_t i = 0;
    for (const auto& [k, v] : r.items())
        EXPECT_EQ(k, CAMPI_PROFILO[i++].chiave); // the fields' order, and only the form's keys
    EXPECT_EQ(r["nome"], "Casa nuova");
    // The callsign is put in upper case as well as trimmed; the name and the qth keep their case.
    EXPECT_EQ(r["callsign"], "QX0VEK/P");
    EXPECT_EQ(r["qth"], "Valdrezzo");
    EXPECT_EQ(r["cq_zone"], "15");
    // An emptied field comes back as an empty string rather than being left out.
    EXPECT_EQ(r["lotw_password"], "");
    EXPECT_EQ(r["qo100_api_key"], "k1");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(DialogoProfilo, RefusesAMissingNameOrCallsignAndKeepsWhatWasTyped)
{
    // Blanks and tabs alone count as missing, for the name as for the callsign.
    const std::pair<const char*, const char*> casi[] = {{"", "QX0AB"}, {"   ", "QX0AB"}, {"Casa", " \t "}};
    for (const auto& [nome, call] : casi) {
        // A new scope for each case, so that the recorded prompts start from none.
        PromptsScope p;
        DialogoProfilo d(nullptr, QStringLiteral("T"), nullptr);
        // Shown without exec(), so the test keeps control and isVisible() can tell a refusal from
        // a form that closed.
        d.show();
        d.campo("nome")->setText(QString::fromUtf8(nome));
        d.campo("callsign")->setText(QString::fromUtf8(call));
        d.campo("qth")->setText(QStringLiteral("Valdrezzo"));
        d.conferma();
        ASSERT_EQ(p->kinds(), QStringList{"warning"}) << nome << "/" << call;
        EXPECT_EQ(p->calls()[0].title, "Attenzione");
        EXPECT_EQ(p->calls()[0].text, "Nome profilo e Callsign sono obbligatori.");
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.risultato());
        EXPECT_EQ(d.campo("qth")->text(), "Valdrezzo");
    }
}

TEST(DialogoProfilo, BrowseReplacesTheTqslPathAndCancelReturnsNothing)
{
    PromptsScope p;
    DialogoProfilo d(nullptr, QStringLiteral("T"), nullptr);
    d.campo("lotw_tqsl_path")->setText(QStringLiteral("/vecchio"));
    auto* sfoglia = d.findChild<QPushButton*>(QStringLiteral("sfoglia_tqsl"));
    ASSERT_TRUE(sfoglia);
    EXPECT_EQ(sfoglia->text(), T("lw_sfoglia"));
    // The answer must be queued before the click, which asks for the file at once. A cancelled
    // choice leaves the old path in the field.
    p->queue(ScriptedPrompts::Answer(ScriptedPrompts::Cancel{}));
    sfoglia->click();
    EXPECT_EQ(d.campo("lotw_tqsl_path")->text(), "/vecchio");
    p->queue("/usr/bin/tqsl");
    sfoglia->click();
    EXPECT_EQ(d.campo("lotw_tqsl_path")->text(), "/usr/bin/tqsl");
    ASSERT_EQ(p->kinds(), QStringList({"open_file", "open_file"}));
    EXPECT_EQ(p->calls()[0].title, T("dv_sel_tqsl"));

    // With both required fields filled, Cancel is the only reason for the missing result.
    d.campo("nome")->setText(QStringLiteral("Casa"));
    d.campo("callsign")->setText(QStringLiteral("QX0AB"));
    premi(d, QStringLiteral("annulla"));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.risultato());
}

TEST_F(GestioneProfili, TheListShowsEveryProfileInFileOrderOrTheEmptyLine)
{
    // Missing, not an object, not JSON, no profile: the empty line.
    const char* vuoti[] = {nullptr, "[1, 2]", "{non json", "{}"};
    for (const char* contenuto : vuoti) {
        // Removed in each round, so the first case really has no file and no later one sees the
        // content before it.
        QFile::remove(path());
        if (contenuto)
            scrivi(path(), contenuto);
        // A new window and dialog for each content, since the list is read when the dialog is
        // built.
        Finestra w;
        GestioneProfiliDialog d(*w.get());
        auto* vuoto = d.elenco()->findChild<QLabel*>(QStringLiteral("nessun_profilo"));
        ASSERT_TRUE(vuoto) << (contenuto ? contenuto : "missing");
        EXPECT_EQ(vuoto->text(), "Nessun profilo. Crea il primo!");
        EXPECT_FALSE(riga(d, 0));
    }

    scrivi_file(DUE);
    Finestra w;
    // Set without applying the profile: the highlighted row and the line naming the active profile
    // follow this value alone.
    w->profilo_attivo = QStringLiteral("B");
    GestioneProfiliDialog d(*w.get());
    EXPECT_EQ(d.windowTitle(), T("profili"));
    ASSERT_TROVA(QLabel, attivo, d, QStringLiteral("riga_attivo"));
    EXPECT_EQ(attivo->text(), T("profilo_attivo") + " B");
    EXPECT_EQ(testo_riga(d, 0), "  QX0AA  |  A  |  JN45  |  Casa");
    // A missing qth leaves its place empty, but the separator before it stays.
    EXPECT_EQ(testo_riga(d, 1), "  QX0BB  |  B  |  JN46  |  ");
    EXPECT_TRUE(stile_riga(d, 0).contains(QStringLiteral("#2D3748")));
    EXPECT_TRUE(stile_riga(d, 1).contains(QStringLiteral("#4299E1")));
    EXPECT_EQ(bottone(d, "usa", 1)->text(), T("cm_usa"));
    EXPECT_EQ(bottone(d, "del", 1)->size(), QSize(50, 26));
    EXPECT_FALSE(riga(d, 2));
}

TEST_F(GestioneProfili, NewStoresTheProfileAtTheEndWithItsSecretsInTheStore)
{
    scrivi_file(DUE);
    Finestra w;
    GestioneProfiliDialog d(*w.get());
    // The blanks around the name must be gone before it is used, as it becomes both the key in the
    // file and half of the key in the store.
    al_modulo({{"nome", " Portatile "}, {"callsign", " qx0vek "}, {"locator", "KM28ve"}, {"eqsl_password", "s3greta"}});
    d.nuovo();
    EXPECT_TRUE(p->calls().empty());
    Json j = file();
    EXPECT_EQ(nomi(j), (std::vector<std::string>{"A", "B", "Portatile"}));
    EXPECT_EQ(j["A"], DUE["A"]); // the other profiles as they were, numbers as written
    EXPECT_EQ(j["Portatile"]["callsign"], "QX0VEK");
    // The secret may not be in the new profile, nor, by the raw check below, anywhere else in the
    // file.
    EXPECT_FALSE(j["Portatile"].contains("eqsl_password"));
    EXPECT_FALSE(grezzo().contains("s3greta"));
    // Credentials are kept under the pair of profile name and field name.
    EXPECT_EQ(store->voci().at({QStringLiteral("Portatile"), QStringLiteral("eqsl_password")}), "s3greta");
    EXPECT_EQ(testo_riga(d, 2), "  QX0VEK  |  Portatile  |  KM28ve  |  ");

    // Cancelled: nothing is written.
    const QByteArray prima = grezzo();
    // Closes the form without confirming it. Comparing raw bytes would also reveal a rewrite that
    // changed only the layout.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    d.nuovo();
    EXPECT_EQ(grezzo(), prima);
}

TEST_F(GestioneProfili, NewAndRenameRefuseANameAnotherProfileHolds)
{
    scrivi_file(DUE);
    Finestra w;
    GestioneProfiliDialog d(*w.get());
    bool rimasto_aperto = false;
    // True only if the form is still open and has no result right after Confirm. The flag is reset
    // before the second attempt, so the first cannot stand in for it.
    const auto controlla = [&](DialogoProfilo& f) { rimasto_aperto = f.isVisible() && !f.risultato(); };

    al_modulo({{"nome", "A"}, {"callsign", "QX0ZZ"}}, controlla);
    d.nuovo();
    EXPECT_TRUE(rimasto_aperto);

    rimasto_aperto = false;
    // Only the name changes, so B would become a second A; the rest of the form is valid.
    al_modulo({{"nome", "A"}}, controlla);
    d.modifica(QStringLiteral("B"), file()["B"]);
    EXPECT_TRUE(rimasto_aperto);
    ASSERT_EQ(p->kinds(), QStringList({"warning", "warning"}));
    EXPECT_TRUE(p->calls()[0].text.contains(QStringLiteral("'A'")));
    // Neither refusal may have touched the file. With ordered JSON this comparison covers the
    // order of the keys too.
    EXPECT_EQ(file(), DUE);

    // Its own name is no clash.
    al_modulo({{"qth", "Altrove"}});
    d.modifica(QStringLiteral("B"), file()["B"]);
    // The prompts are not cleared between the steps, so two still means that the last save raised
    // none.
    EXPECT_EQ(p->calls().size(), 2u);
    EXPECT_EQ(file()["B"]["qth"], "Altrove");
}

TEST_F(GestioneProfili, EditRenamingTheActiveProfileKeepsItsKeysAndSecrets)
{
    Json iniziale = DUE;
    iniziale["A"]["clublog_api_key"] = "vecchia"; // in clear, as older files held it
    iniziale["A"]["lotw_password"] = "pw-lotw";
    scrivi_file(iniziale);
    Finestra w;
    // Makes A the active profile, so that the rename has to be carried over to the main window as
    // well.
    w->_applica_profilo(w->_carica_profili()["A"]);
    GestioneProfiliDialog d(*w.get());
    // Read before the form opens, and so without the change made to the file below. Saving must
    // start from the file's present content and not from this copy.
    const Json letto = w->_carica_profili()["A"];

    // What another program changes while the form is open is kept.
    QTimer::singleShot(0, [&] {
        Json j = file();
        j["A"]["eqsl_last_download"] = "20240101";
        scrivi_file(j);
    });
    // Two edits in one save: a new name, and a credential cleared by hand.
    al_modulo({{"nome", "C"}, {"clublog_api_key", ""}});
    d.modifica(QStringLiteral("A"), letto);

    Json j = file();
    // A renamed profile goes to the end: A, B becomes B, C.
    EXPECT_EQ(nomi(j), (std::vector<std::string>{"B", "C"}));
    Json atteso = DUE["A"];
    atteso["nome"] = "C";
    atteso["eqsl_last_download"] = "20240101";
    // Goes through the expected keys only, since the saved profile may also hold other fields from
    // the form.
    for (const auto& [k, v] : atteso.items())
        EXPECT_EQ(j["C"][k], v) << k;
    EXPECT_EQ(j["C"]["callsign"], "QX0AA");
    EXPECT_FALSE(j["C"].contains("lotw_password"));
    EXPECT_FALSE(j["C"].contains("clublog_api_key"));
    EXPECT_FALSE(grezzo().contains("pw-lotw"));
    // The whole store is compared: the LoTW password has moved from A to C, nothing is left under
    // A, and the cleared key is gone.
    EXPECT_EQ(store->voci(), (Voci{{{QStringLiteral("C"), QStringLiteral("lotw_password")}, QStringLiteral("pw-lotw")}}));
    EXPECT_EQ(w->_carica_profili()["C"].value("clublog_api_key", std::string()), ""); // cleared, not brought back
    EXPECT_EQ(w->profilo_attivo.value_or(""), "C");
    EXPECT_EQ(w->btn_profili->text(), "C");
    EXPECT_TRUE(stile_riga(d, 1).contains(QStringLiteral("#4299E1")));
}

TEST_F(GestioneProfili, EditKeepsThePlaceOfAnUnchangedNameAndWritesAVanishedOneAnew)
{
    scrivi_file(DUE);
    Finestra w;
    GestioneProfiliDialog d(*w.get());
    // No name is given, so the profile stays under A and must keep its first place.
    al_modulo({{"locator", "JN45ab"}});
    d.modifica(QStringLiteral("A"), file()["A"]);
    EXPECT_EQ(nomi(file()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(file()["A"]["locator"], "JN45ab");
    EXPECT_EQ(file()["A"]["toolbar1_ordine"], DUE["A"]["toolbar1_ordine"]);

    // Removed by another program after the list read it: written under the form's name.
    const Json a = file()["A"];
    Json senza_a = file();
    senza_a.erase("A");
    scrivi_file(senza_a);
    al_modulo({});
    d.modifica(QStringLiteral("A"), a);
    Json j = file();
    // With no old place to keep, the profile is added at the end, after B.
    EXPECT_EQ(nomi(j), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(j["A"]["callsign"], "QX0AA");
    EXPECT_FALSE(j["A"].contains("toolbar1_ordine")); // the file no longer held them
}

TEST_F(GestioneProfili, DeleteAsksAndForgetsTheProfileAndItsSecrets)
{
    Json iniziale = DUE;
    // Starts in clear in the file. After the deletion it must be in neither the file nor the
    // store.
    iniziale["A"]["hamqth_password"] = "h";
    scrivi_file(iniziale);
    Finestra w;
    w->_applica_profilo(w->_carica_profili()["A"]);
    GestioneProfiliDialog d(*w.get());

    // The first answer is No, and both profiles have to survive it.
    p->queue(false);
    bottone(d, "del", 0)->click();
    EXPECT_EQ(nomi(file()), (std::vector<std::string>{"A", "B"}));

    p->queue(true);
    bottone(d, "del", 0)->click();
    ASSERT_EQ(p->kinds(), QStringList({"yes_no", "yes_no"}));
    EXPECT_EQ(p->calls()[1].title, "Elimina");
    EXPECT_EQ(p->calls()[1].text, "Eliminare il profilo 'A'?");
    EXPECT_EQ(nomi(file()), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(store->voci().empty());
    EXPECT_FALSE(grezzo().contains("hamqth_password"));
    // The deleted profile was the active one, so the window now has none and its button shows a
    // dash. The owner and locator fields below keep the values already applied.
    EXPECT_FALSE(w->profilo_attivo);
    EXPECT_EQ(w->btn_profili->text(), "—");
    EXPECT_EQ(w->entry_owner->text(), "QX0AA");
    EXPECT_EQ(w->entry_details->text(), "JN45");
    // Widgets given up with deleteLater go only when this event is delivered, and no event loop
    // runs here. Without it, an old row could still be found under the same name as a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(testo_riga(d, 0), "  QX0BB  |  B  |  JN46  |  ");
    EXPECT_FALSE(riga(d, 1));

    // A name the file no longer holds: the file is rewritten as it is.
    p->queue(true);
    // Called directly, because a profile that is gone has no row and so no button. The question is
    // still asked, hence the third prompt.
    d.elimina(QStringLiteral("A"));
    EXPECT_EQ(nomi(file()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(p->calls().size(), 3u);
}

TEST_F(GestioneProfili, UseMarksTheDefaultAndAppliesTheProfile)
{
    scrivi_file(DUE);
    Finestra w;
    // A is active by name only; its fields were not applied, so the owner and locator checked
    // below can come only from B.
    w->profilo_attivo = QStringLiteral("A");
    GestioneProfiliDialog d(*w.get());
    bottone(d, "usa", 1)->click();
    Json j = file();
    // The mark moves: it is set on B and cleared on A, so that only one profile is the default.
    EXPECT_EQ(j["A"]["default"], false);
    EXPECT_EQ(j["B"]["default"], true);
    EXPECT_EQ(w->btn_profili->text(), "B");
    EXPECT_EQ(w->profilo_attivo.value_or(""), "B");
    EXPECT_EQ(w->entry_owner->text(), "QX0BB");
    EXPECT_EQ(w->entry_details->text(), "JN46");
    EXPECT_TRUE(stile_riga(d, 1).contains(QStringLiteral("#4299E1")));
    EXPECT_TRUE(stile_riga(d, 0).contains(QStringLiteral("#2D3748")));
    ASSERT_TROVA(QLabel, attivo, d, QStringLiteral("riga_attivo"));
    // The rows follow the switch to B, while this line still names the profile that was active
    // when the manager opened.
    EXPECT_EQ(attivo->text(), T("profilo_attivo") + " A");
}

TEST_F(GestioneProfili, FailedWritesAreReportedAndLeaveTheFileAsItWas)
{
    scrivi_file(DUE);
    Finestra w;
    // A must be truly active here, to show below that a rename which could not be saved leaves the
    // window on the old name.
    w->_applica_profilo(w->_carica_profili()["A"]);
    GestioneProfiliDialog d(*w.get());
    // Another program leaves a broken file: no write may replace it with what it adds.
    const QByteArray rotto = "{\"A\": {\"nome\": \"A\",";
    scrivi(path(), rotto);

    al_modulo({{"nome", "N"}, {"callsign", "QX0NN"}});
    d.nuovo();
    al_modulo({{"nome", "C"}});
    d.modifica(QStringLiteral("A"), DUE["A"]);
    EXPECT_EQ(w->profilo_attivo.value_or(""), "A"); // the failed rename is not followed
    EXPECT_EQ(w->btn_profili->text(), "A");
    // Third failing write after a new profile and a rename. Unlike those, this one still has an
    // effect: the default mark is not saved, but the profile is applied to the window.
    d.usa(QStringLiteral("B"), DUE["B"]);
    // Each write offers to keep the broken file aside; declined, it is only reported.
    ASSERT_EQ(p->kinds(), QStringList({"yes_no", "error", "yes_no", "error", "yes_no", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore");
    // Only the start is compared, as the reason that follows depends on the failure.
    EXPECT_TRUE(p->calls()[1].text.startsWith(QStringLiteral("Impossibile salvare profili:\n")));
    EXPECT_EQ(grezzo(), rotto);
    // Use still applies the profile.
    EXPECT_EQ(w->profilo_attivo.value_or(""), "B");
    EXPECT_EQ(w->entry_owner->text(), "QX0BB");
    // The list now reflects the broken file, which yields no profiles, so the empty line takes the
    // place of the rows.
    EXPECT_TRUE(d.elenco()->findChild<QLabel*>(QStringLiteral("nessun_profilo")));
}

// The keyring holds its answers (waiting for its unlock prompt): the manager opens and takes
// clicks, a new profile with a secret is saved without waiting, and once the keyring answers
// the list comes with the credentials it held and the secret is in its keeping.
TEST_F(GestioneProfili, AKeyringThatHoldsItsAnswersNeverHoldsTheWindow)
{
    scrivi_file(DUE);
    // Stored before trattieni(), so the credential is already in the store when answers start to
    // be held. Both calls come before the dialog, whose first read must meet the silent keyring.
    store->scrivi(QStringLiteral("A"), QStringLiteral("cloudlog_api_key"), QStringLiteral("chiave-A"), {});
    store->trattieni();
    Finestra w;
    GestioneProfiliDialog d(*w.get());
    d.show();
    EXPECT_TRUE(d.elenco()->findChild<QLabel*>(QStringLiteral("lettura_portachiavi")));
    EXPECT_FALSE(riga(d, 0)); // no form may show a held credential as empty

    // Queued before the click, which blocks until the form closes.
    al_modulo({{"nome", "C"}, {"callsign", "QX0CC"}, {"eqsl_password", "s3"}});
    QPushButton* nuovo = d.findChild<QPushButton*>(QStringLiteral("nuovo"));
    ASSERT_TRUE(nuovo);
    QTest::mouseClick(nuovo, Qt::LeftButton);
    // The profile is in the file although no answer has come from the keyring.
    EXPECT_EQ(nomi(file()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(grezzo().contains("s3"));
    // Requests are still pending, which proves that the save did not wait for them.
    EXPECT_GT(store->in_attesa(), 0);
    EXPECT_TRUE(p->calls().empty());

    store->rilascia();
    // Answers arrive through the event loop, so this keeps it running until the third row, profile
    // C, is there. The limit only bounds a failure.
    QTRY_VERIFY_WITH_TIMEOUT(riga(d, 2), 30000);
    EXPECT_FALSE(d.elenco()->findChild<QLabel*>(QStringLiteral("lettura_portachiavi")));
    EXPECT_EQ(store->voci().at({QStringLiteral("C"), QStringLiteral("eqsl_password")}), "s3");
    EXPECT_EQ(w->_carica_profili()["A"].value("cloudlog_api_key", std::string()), "chiave-A");
    EXPECT_TRUE(p->calls().empty());
}

// The keyring wakes late: its read timed out, the list came with the stored password empty,
// and the answer reached the store while the form was open. An edit that leaves the password
// alone keeps it; one that clears a credential the form showed still deletes it.
TEST_F(GestioneProfili, AnEditKeepsACredentialTheKeyringGaveAfterTheFormOpened)
{
    scrivi_file(DUE);
    store->scrivi(QStringLiteral("A"), QStringLiteral("lotw_password"), QStringLiteral("pw-lotw"), {});
    store->scrivi(QStringLiteral("A"), QStringLiteral("hamqth_password"), QStringLiteral("pw-hqth"), {});
    // Set before the dialog is built, so its reads time out and the list is made without the two
    // passwords.
    store->scadi(int(CHIAVI_CREDENZIALI.size()));
    Finestra w;
    GestioneProfiliDialog d(*w.get());
    ASSERT_TRUE(riga(d, 0)); // nobody waits on a silent keyring
    const Json letto = w->_carica_profili()["A"];
    // The case depends on this: the form must open with a profile that lacks the password the
    // store holds.
    ASSERT_FALSE(letto.contains("lotw_password"));

    bool arrivata = false;
    // al_modulo is no use here, as it confirms at once; this form must stay open until the late
    // answers are in.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<DialogoProfilo*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "no profile form open";
            return;
        }
        EXPECT_EQ(f->campo("lotw_password")->text(), "");
        // Asked again while the form is open, the keyring answers; each credential is asked on
        // a timer of its own, so the wait is for both.
        arrivata = QTest::qWaitFor(
            [&] {
                const Json a = w->_carica_profili()["A"];
                return a.value("lotw_password", std::string()) == "pw-lotw" &&
                       a.value("hamqth_password", std::string()) == "pw-hqth";
            },
            30000);
        f->campo("qth")->setText(QStringLiteral("Altrove"));
        premi(*f, QStringLiteral("conferma"));
        if (f->isVisible())
            f->reject();
    });
    d.modifica(QStringLiteral("A"), letto);
    ASSERT_TRUE(arrivata);
    EXPECT_EQ(file()["A"]["qth"], "Altrove");
    // Both password fields were empty on opening and empty on Confirm. That counts as unchanged,
    // not as a deletion, so both credentials stay.
    EXPECT_EQ(store->voci(), (Voci{{{QStringLiteral("A"), QStringLiteral("lotw_password")}, QStringLiteral("pw-lotw")},
                                   {{QStringLiteral("A"), QStringLiteral("hamqth_password")}, QStringLiteral("pw-hqth")}}));
    // Both secrets begin with this prefix, so one check covers the two of them.
    EXPECT_FALSE(grezzo().contains("pw-"));

    // Shown now, and cleared by the operator: deleted.
    const Json mostrato = w->_carica_profili()["A"];
    ASSERT_EQ(mostrato.value("hamqth_password", std::string()), "pw-hqth");
    al_modulo({{"hamqth_password", ""}});
    d.modifica(QStringLiteral("A"), mostrato);
    // Only the cleared credential is deleted. The other was shown too but left alone, and stays.
    EXPECT_EQ(store->voci(), (Voci{{{QStringLiteral("A"), QStringLiteral("lotw_password")}, QStringLiteral("pw-lotw")}}));
    EXPECT_TRUE(p->calls().empty());
}

// A keyring that refuses: said at each save that enters a secret, each line a sentence of its
// own (the store's reason after "Motivo:", capitalised), and the secret never goes to the file.
TEST_F(GestioneProfili, AKeyringThatRefusesIsSaidAtEachSaveInWholeSentences)
{
    scrivi_file(DUE);
    store->rifiuta(false, true);
    Finestra w;
    GestioneProfiliDialog d(*w.get());
    al_modulo({{"nome", "C"}, {"callsign", "QX0CC"}, {"eqsl_password", "s3"}});
    d.nuovo();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    // One line says that the credentials were refused, the other gives the store's own reason. The
    // count is checked before both are read by index.
    const QStringList righe = p->calls()[0].text.split(u'\n');
    ASSERT_EQ(righe.size(), 2);
    EXPECT_EQ(righe[0], T("prof_cred_rifiutate"));
    EXPECT_TRUE(righe[1].startsWith("Motivo: Archivio di prova: ")) << righe[1].toStdString();
    EXPECT_FALSE(grezzo().contains("s3"));
    al_modulo({{"nome", "D"}, {"callsign", "QX0DD"}, {"lotw_password", "s4"}});
    d.nuovo();
    ASSERT_EQ(p->kinds(), (QStringList{"warning", "warning"}));
    // The second refusal is told in full like the first; an earlier warning does not silence it.
    EXPECT_EQ(p->calls()[1].text, p->calls()[0].text);
    EXPECT_FALSE(grezzo().contains("s4"));
}

TEST_F(GestioneProfili, TheManagerOpensModalOverTheMainWindow)
{
    scrivi_file(DUE);
    Finestra w;
    bool visto = false;
    // apri_gestione_profili blocks until the manager closes, so everything is done from a timer
    // that fires in the manager's event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<GestioneProfiliDialog*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no manager open";
            if (QWidget* m = QApplication::activeModalWidget())
                m->close();
            return;
        }
        // Gathered into one flag and checked after the manager has closed. A timer that never
        // found the manager leaves it false.
        visto = d->parentWidget() == w.get() && d->windowTitle() == T("profili") && d->width() == 520;
        // The form opens a second modal loop inside the manager's, and al_modulo's timer fires
        // there. The click returns once the form is gone, and only then is the manager closed.
        al_modulo({{"nome", "Nuovo"}, {"callsign", "QX0NU"}});
        premi(*d, QStringLiteral("nuovo"));
        d->close();
    });
    w->apri_gestione_profili();
    EXPECT_TRUE(visto);
    EXPECT_EQ(nomi(file()), (std::vector<std::string>{"A", "B", "Nuovo"}));
}
