// Windows and menus that act on contacts while the log changes under them: the grid's context
// menu keeps the contact it was built on while a WSJT-X datagram reshapes the list, the log
// editor shows the log as every other road leaves it and writes or exports only what is still
// there, and the side panel forgets the contact of a log that another one replaced.

#include "config.h"
#include "ascolto_wsjtx.h"
#include "datagrammi_wsjtx.h"
#include "gui/dialogs/hamqth_dialog.h"
#include "gui/dialogs/log_editor.h"
#include "gui/dialogs/qsl_manager.h"
#include "gui/dialogs/wsjtx_listener.h"
#include "gui/qso_table_model.h"
#include "http_server.h"
#include "net/hamqth.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <utility>

using namespace ludrano;
using namespace ludrano::test;
using namespace std::chrono_literals;

namespace {

// Scripted answers; a save dialog may let something happen meanwhile, as a real one does.
class SalvataggioConAttesa : public ScriptedPrompts {
public:
    std::function<void()> durante;

    QString save_file(QWidget* parent, const QString& title, const QString& default_name,
                      const QString& default_suffix, const QString& filters) override
    {
        if (durante)
            std::exchange(durante, {})();
        return ScriptedPrompts::save_file(parent, title, default_name, default_suffix, filters);
    }
};

class SeguonoIlLog : public HomeTest {
protected:
    SeguonoIlLog() : p(std::make_shared<SalvataggioConAttesa>()) { set_prompts(p); }
    ~SeguonoIlLog() override { set_prompts(nullptr); }

    // Three contacts in date order, from a file, with nothing unsaved.
    void apri_log()
    {
        w->_log_modificato = false;
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("tre.adi")),
                                       "<EOH>\n"
                                       "<CALL:4>AA1A<QSO_DATE:8>20230224<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<EOR>\n"
                                       "<CALL:4>BB1B<QSO_DATE:8>20230224<TIME_ON:4>1500<BAND:3>20m<MODE:2>CW<EOR>\n"
                                       "<CALL:4>CC1C<QSO_DATE:8>20240101<TIME_ON:4>0800<BAND:3>40m<MODE:3>SSB<EOR>\n"));
        ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"AA1A", "BB1B", "CC1C"}));
        p->clear();
    }
    QsoPtr record(const char* call)
    {
        for (const QsoPtr& q : w->qsos_caricati)
            if (q->get(u"call") == QLatin1String(call))
                return q;
        return {};
    }

    std::shared_ptr<SalvataggioConAttesa> p;
    Finestra w;
};

// --- the grid's context menu ---------------------------------------------------------------

// The directory's page with one manager for the call.
QByteArray pagina_manager(const QByteArray& call)
{
    return "<html><body><table>\n<tr><td><a href=\"/c/" + call + "\">" + call
           + "</a></td><td><b>MGR1</b></td><td>2024</td><td></td></tr>\n</table></body></html>";
}

class MenuDopoDatagramma : public SeguonoIlLog {
protected:
    MenuDopoDatagramma() : salvati(net::indirizzi_servizi()) { net::indirizzi_servizi().hamqth = server.url(); }
    ~MenuDopoDatagramma() override { net::indirizzi_servizi() = salvati; }

    void SetUp() override
    {
        scrivi(home.file(QStringLiteral(".adif_vek_profili.json")),
               R"({"P":{"hamqth_username":"u","hamqth_password":"pw"}})");
        w->profilo_attivo = QStringLiteral("P");
        w->qm7dir.base = server.url();
        w->qm7dir.timeout_singolo = 30s;
        // WSJT-X Live, listening on loopback, adding every contact it hears.
        porta = porta_udp_libera();
        ascolto = ascolta_wsjtx(*w.get(), porta);
        ASSERT_TRUE(ascolto);
    }
    // A "QSO Logged" datagram of 2023-02-24 14:30: it sorts in after the first contact.
    void datagramma(const QByteArray& call)
    {
        const qsizetype prima = w->qsos_caricati.size();
        QsoLoggedWsjtx m;
        m.call = call;
        m.nome = std::nullopt; // the HamQTH entry writes the name: none comes from WSJT-X
        ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->qsos_caricati.size() == prima + 1; }, 30000));
    }
    template <typename D>
    D* finestra_risultato()
    {
        D* trovata = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (D* d : w->findChildren<D*>())
                    if (d->isVisible())
                        trovata = d;
                return trovata != nullptr;
            },
            60000));
        return trovata;
    }

    net::IndirizziServizi salvati;
    HttpServer server;
    quint16 porta = 0;
    WSJTXListener* ascolto = nullptr;
};

} // namespace

// The menu is up on a contact when a datagram arrives: auto-add drops a quick filter, or puts
// the new contact in front of the clicked row. The entry chosen afterwards still looks up and
// writes the contact that was clicked, never the one that came to stand at its position.
TEST_F(MenuDopoDatagramma, EntriesChosenAfterADatagramWriteIntoTheClickedContact)
{
    struct Caso {
        const char* nome;
        bool filtro;        // a quick filter showing the clicked contact alone
        const char* call;   // the contact clicked
        int voce;           // 0: QSL manager, 1: HamQTH
        const char* arriva; // the call of the datagram
    };
    const Caso casi[] = {
        {"filter dropped, QSL manager", true, "CC1C", 0, "w1aw"},
        {"sorted in front, QSL manager", false, "BB1B", 0, "w2aw"},
        {"filter dropped, HamQTH", true, "CC1C", 1, "w3aw"},
        {"sorted in front, HamQTH", false, "BB1B", 1, "w4aw"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri_log();
        const QsoPtr cliccato = record(c.call);
        if (c.filtro) {
            w->qsos_filtrati = {cliccato};
            w->_aggiorna_tree();
        }
        const int posizione = int(w->_qsos_attivi().indexOf(cliccato));
        const std::unique_ptr<QMenu> menu(w->_menu_contestuale(posizione));
        datagramma(c.arriva);
        ASSERT_NE(w->_qsos_attivi().at(posizione), cliccato); // another contact stands there now
        const QString call = QString::fromLatin1(c.call);
        if (c.voce == 0)
            server.on("/manager/man_result.php",
                      Reply::text(200, pagina_manager(call.toUtf8())));
        else {
            server.queue("/xml.php", Reply::text(200, "<session><session_id>S</session_id></session>"));
            server.queue("/xml.php", Reply::text(200, "<HamQTH><search><callsign>" + call.toUtf8()
                                                          + "</callsign><nick>Ugo</nick></search></HamQTH>"));
        }
        menu->actions()[c.voce]->trigger();
        const char* campo = c.voce == 0 ? "qsl_via" : "name";
        if (c.voce == 0) {
            QslManagerDialog* d = finestra_risultato<QslManagerDialog>();
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), "QSL Manager — " + call);
            clic(*d, QStringLiteral("applica_recente"));
            EXPECT_EQ(p->calls().back().text, "QSL_VIA = MGR1 applicato al QSO.");
        } else {
            HamQTHDialog* d = finestra_risultato<HamQTHDialog>();
            ASSERT_TRUE(d);
            clic(*d, QStringLiteral("applica_name"));
            d->close();
        }
        EXPECT_EQ(cliccato->get(QString::fromLatin1(campo)), c.voce == 0 ? "MGR1" : "Ugo");
        for (const QsoPtr& q : w->qsos_caricati) {
            if (q != cliccato) {
                EXPECT_EQ(q->get(QString::fromLatin1(campo)), "") << q->get(u"call").toStdString();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A contact that left the log while the menu was up is never replaced by another: the entry
// writes nothing and says so.
TEST_F(MenuDopoDatagramma, AContactGoneWhileTheMenuWasUpIsRefusedNeverReplaced)
{
    apri_log();
    const QsoPtr cliccato = record("BB1B");
    const std::unique_ptr<QMenu> menu(w->_menu_contestuale(1));
    w->_elimina_qsos({cliccato});
    server.on("/manager/man_result.php", Reply::text(200, pagina_manager("BB1B")));
    menu->actions()[0]->trigger();
    QslManagerDialog* d = finestra_risultato<QslManagerDialog>();
    ASSERT_TRUE(d);
    clic(*d, QStringLiteral("applica_recente"));
    EXPECT_EQ(p->calls().back().kind, "error");
    EXPECT_EQ(p->calls().back().text, "Il QSO non è più nel log: QSL_VIA non applicato.");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"qsl_via"), "");
    d->close();
}

// --- the log editor on the main log --------------------------------------------------------

namespace {

class EditorSulLog : public SeguonoIlLog {
protected:
    void SetUp() override
    {
        apri_log();
        ed = w->apri_preview();
        ASSERT_TRUE(ed);
    }
    void TearDown() override { delete ed.data(); }

    QStringList righe() const
    {
        QStringList out;
        for (int r = 0; r < ed->modello()->rowCount(); ++r)
            out << ed->modello()->testo(r, 0);
        return out;
    }
    // The table, its count and its title: the log's, with n contacts.
    void mostra_il_log()
    {
        EXPECT_EQ(righe(), calls(w->qsos_caricati));
        const QString n = QString::number(w->qsos_caricati.size());
        EXPECT_EQ(ed->conteggio()->text(), n + " QSO — tre.adi");
        EXPECT_TRUE(ed->windowTitle().contains(" (" + n + " QSO)")) << ed->windowTitle().toStdString();
    }
    void seleziona(std::initializer_list<const char*> quali)
    {
        ed->tabella()->clearSelection();
        for (const char* c : quali)
            ed->tabella()->selectionModel()->select(ed->modello()->index(righe().indexOf(QLatin1String(c)), 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList selezionate() const
    {
        QStringList out;
        for (const QModelIndex& i : ed->tabella()->selectionModel()->selectedRows())
            out << ed->modello()->testo(i.row(), 0);
        out.sort();
        return out;
    }
    // Sets MODE on every contact through the editor's column window; the box it showed.
    QString colonna_su_tutti(const QString& valore)
    {
        QTimer::singleShot(0, [valore] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            trova<QComboBox>(*d, "colonna")->setCurrentText(QStringLiteral("MODE"));
            trova<QLineEdit>(*d, "valore")->setText(valore);
            premi(*d, "editor_applica");
        });
        premi(*ed, QStringLiteral("editor_colonna"));
        return p->calls().empty() ? QString() : p->calls().back().text;
    }

    QPointer<LogEditor> ed;
};

} // namespace

// A delete in the main window: the editor drops the row and keeps the rest of the selection,
// so Export selected writes only what is still in the log; a contact deleted while the save
// dialog is up stops the export with a message and no file.
TEST_F(EditorSulLog, ExportSelectedAfterADeleteWritesOnlyWhatIsStillInTheLog)
{
    seleziona({"AA1A", "BB1B"});
    w->_elimina_qsos({record("BB1B")});
    mostra_il_log();
    EXPECT_EQ(selezionate(), QStringList{"AA1A"});
    const QString out = home.file(QStringLiteral("sel.adif"));
    p->queue(ScriptedPrompts::Answer(out));
    premi(*ed, QStringLiteral("editor_esporta"));
    EXPECT_EQ(p->calls().back().text, "1 QSO salvati in:\nsel.adif");
    const QByteArray scritto = leggi(out);
    EXPECT_TRUE(scritto.contains("<CALL:4>AA1A"));
    EXPECT_FALSE(scritto.contains("BB1B"));

    QFile::remove(out);
    p->clear();
    seleziona({"AA1A", "CC1C"});
    p->durante = [&] { w->_elimina_qsos({record("CC1C")}); };
    p->queue(ScriptedPrompts::Answer(out));
    premi(*ed, QStringLiteral("editor_esporta"));
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "warning"}));
    EXPECT_EQ(p->calls().back().text, T("log_cambiato_nulla_scritto"));
    EXPECT_FALSE(QFile::exists(out));
    mostra_il_log();
}

// The editor after a delete, an undo, a WSJT-X contact and an import that adds: it lists every
// contact of the log, and its "all" sets the column on exactly the rows it shows.
TEST_F(EditorSulLog, SetColumnOnAllAfterADeleteAnUndoAndAnInsertWritesTheRowsShown)
{
    w->_elimina_qsos({record("CC1C")});
    mostra_il_log();
    EXPECT_EQ(colonna_su_tutti(QStringLiteral("FT8")), "Colonna MODE aggiornata su 2 QSO.");
    w->_undo_main();
    mostra_il_log();
    EXPECT_EQ(record("CC1C")->get(u"mode"), "SSB");
    w->_add_al_log({make_qso({{"call", "DD1D"}, {"qso_date", "20230224"}, {"time_on", "1300"}, {"mode", "CW"}})});
    mostra_il_log();
    EXPECT_EQ(righe(), (QStringList{"AA1A", "DD1D", "BB1B", "CC1C"}));
    EXPECT_EQ(colonna_su_tutti(QStringLiteral("RTTY")), "Colonna MODE aggiornata su 4 QSO.");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"mode"), "RTTY") << q->get(u"call").toStdString();
    // An import that adds to the log (and sorts it).
    p->queue(ScriptedPrompts::Answer(scrivi(home.file(QStringLiteral("in.cbr")),
                                            "START-OF-LOG: 3.0\n"
                                            "QSO: 14000 CW 2023-02-24 1230 QX0VEK 599 001 EE1E 599 001\n"
                                            "END-OF-LOG:\n")));
    p->queue(true); // add to the log
    w->importa_cbr();
    ASSERT_EQ(w->qsos_caricati.size(), 5);
    mostra_il_log();
    EXPECT_EQ(colonna_su_tutti(QStringLiteral("CW")), "Colonna MODE aggiornata su 5 QSO.");
    EXPECT_EQ(record("EE1E")->get(u"mode"), "CW");
}

// The Cabrillo form of the editor's selection leaves the main window usable: a contact of it
// deleted there meanwhile stops the export with a message and no file.
TEST_F(EditorSulLog, CabrilloOfTheSelectionRefusesAContactDeletedWhileTheFormWasOpen)
{
    seleziona({"AA1A"});
    premi(*ed, QStringLiteral("editor_cbr"));
    auto* form = ed->findChild<QDialog*>();
    ASSERT_TRUE(form);
    trova<QLineEdit>(*form, "CALLSIGN")->setText(QStringLiteral("QA8CLB"));
    w->_elimina_qsos({record("AA1A")});
    const QString out = home.file(QStringLiteral("c.cbr"));
    p->queue(ScriptedPrompts::Answer(out));
    premi(*form, QStringLiteral("genera"));
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "warning"}));
    EXPECT_EQ(p->calls().back().text, T("log_cambiato_nulla_scritto"));
    EXPECT_FALSE(QFile::exists(out));
    form->close();
}

// --- the side panel ------------------------------------------------------------------------

// After another log opens, the panel shows no contact of the old one: it is empty, as at the
// start, and its buttons act on nothing (no warning about a contact that is not on screen).
TEST_F(SeguonoIlLog, TheSidePanelIsEmptiedWhenAnotherLogOpens)
{
    apri_log();
    const QModelIndex i = w->modello_griglia()->index(w->modello_griglia()->riga_di(1), 0);
    w->tree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(w->_ep_qso, record("BB1B"));
    ASSERT_TRUE(w->_ep_info->text().contains(u"BB1B"));
    w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("altro.adi")),
                                   "<EOH>\n<CALL:4>QB1A<QSO_DATE:8>20250101<TIME_ON:4>0900<EOR>\n"));
    ASSERT_EQ(calls(w->qsos_caricati), QStringList{"QB1A"});
    EXPECT_FALSE(w->_ep_qso);
    EXPECT_FALSE(w->_ep_idx);
    EXPECT_EQ(w->_ep_info->text(), T("ep_seleziona"));
    for (const auto& [campo, e] : w->_ep_entries)
        EXPECT_EQ(e->text(), "") << campo.toStdString();
    p->clear();
    w->_ep_applica();
    w->_ep_su();
    w->_ep_elimina();
    EXPECT_TRUE(p->calls().empty());
    EXPECT_EQ(campi(*w->qsos_caricati[0]), (QStringList{"call=QB1A", "qso_date=20250101", "time_on=0900"}));
    EXPECT_FALSE(w->_log_modificato);
}
