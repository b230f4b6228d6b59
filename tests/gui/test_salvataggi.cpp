// Every road that writes the log, seen from the next start: when the program says nothing,
// each contact on screen is in the file the next start opens, or Exit asks. Part saves
// leave the log unsaved and ask plainly over that file, the label window's saves follow
// the main Save, a save goes to the profile whose log is on screen, and a profiles file
// that cannot take the last log is told.

#include "ascolto_wsjtx.h"
#include "cancello.h"
#include "config.h"
#include "core/impostazioni.h"
#include "datagrammi_wsjtx.h"
#include "core/adif.h"
#include "gui/dialogs/completa_campi.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/dialogs/esporta_cabrillo.h"
#include "gui/dialogs/gestione_profili.h"
#include "gui/dialogs/import_preview.h"
#include "gui/dialogs/log_editor.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/qso_table_model.h"
#include "gui/scrittura_lavoratore.h"
#include "mano_sui_modali.h"
#include "permessi_vincolanti.h"
#include "platform/opener.h"
#include "platform/credenziali.h"
#include "prossimo_avvio.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

#include <algorithm>
#include <random>

using namespace ludrano;
using namespace ludrano::test;
using Json = nlohmann::ordered_json;
using OF = Prompts::OutputFolder;

namespace {

const QByteArray kTreQso = "<EOH>\n"
                           "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>0900<BAND:3>20m<MODE:2>CW<EOR>\n"
                           "<CALL:4>K1BB<QSO_DATE:8>20240102<TIME_ON:4>1000<BAND:3>40m<MODE:3>SSB<EOR>\n"
                           "<CALL:4>K1CC<QSO_DATE:8>20240103<TIME_ON:4>1100<BAND:3>15m<MODE:3>FT8<EOR>\n";

QsoPtr contatto_wsjtx(const QString& call, const QString& ora)
{
    return make_qso({{"call", call}, {"qso_date", "20240201"}, {"time_on", ora}, {"band", "20m"}, {"mode", "FT8"}});
}

class Salvataggi : public HomeTest {
public:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("radio"))));
        log = scrivi(home.file(QStringLiteral("radio/log.adi")), kTreQso);
        copia = home.file(QStringLiteral("radio/ADIF_Output/log_QSL.adif"));
        profili(Json{{"A", profilo("QX0AA", log, true)}});
    }
    static Json profilo(const char* call, const QString& ultimo, bool predefinito)
    {
        return Json{{"callsign", call},
                    {"default", predefinito},
                    {"pref_apri_ultimo_log", true},
                    {"omnirig_avvio_auto", false},
                    {"ultimo_log_path", ultimo.toStdString()}};
    }
    QString profili_path() const { return home.file(QStringLiteral(".adif_vek_profili.json")); }
    void profili(const Json& j) { scrivi(profili_path(), QByteArray::fromStdString(j.dump(2))); }
    QString ultimo_log(const char* nome = "A") const
    {
        const auto p = profilo_dal_file(profili_path(), QString::fromLatin1(nome));
        return p ? testo_profilo(*p, "ultimo_log_path") : QString();
    }
    static bool attendi(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, 30000); }

    // A start of the program on this home: the start-up profile reopens its last log.
    void avvia(std::optional<Finestra>& w, qsizetype attesi)
    {
        w.emplace(true);
        ASSERT_TRUE(attendi([&] { return (*w)->profilo_attivo.has_value() && (*w)->qsos_caricati.size() == attesi; }))
            << (*w)->qsos_caricati.size();
    }
    // The evening: a start, an edit, saved whole into the dedicated folder; that copy is now the
    // last log and the log is saved.
    void serata_salvata(std::optional<Finestra>& w)
    {
        QFile::remove(copia);
        profili(Json{{"A", profilo("QX0AA", log, true)}});
        avvia(w, 3);
        (*w)->qsos_caricati[1]->set(u"comment", u"evening");
        (*w)->_log_modificato = true;
        p->clear();
        p->queue(OF::Create);
        (*w)->salva_adif();
        ASSERT_EQ(ultimo_log(), copia);
        ASSERT_FALSE((*w)->_log_modificato);
    }
    static void chiudi(std::optional<Finestra>& w)
    {
        ASSERT_TRUE((*w)->close());
        ASSERT_TRUE(attendi([&] { return (*w).get() == nullptr; }));
        w.reset();
    }
    static void cerca(LudranoApp* w, const QString& testo)
    {
        w->entry_search->setText(testo);
        w->_esegui_ricerca();
    }
    QSLMasterDialog* finestra_qsl(LudranoApp* w)
    {
        EXPECT_TRUE(w->apri_qsl_card());
        return w->_qsl_master_dlg;
    }

    AvvioImmediato avvio;
    PromptsScope p;
    QString log, copia;
};

} // namespace

// A write of part of the log over the file the next start opens, by each road, answered Yes:
// the question says so, the log stays unsaved and the saved copy stays the last log, so Exit
// asks and the next start shows every contact that was on screen.
TEST_F(Salvataggi, APartWrittenOverTheFileTheNextStartOpensLosesNoContact)
{
    using Risposte = std::vector<ScriptedPrompts::Answer>;
    struct Caso {
        const char* nome;
        std::function<void(Salvataggi&, LudranoApp*)> prepara; // after the whole save that made the copy
        std::function<void(Salvataggi&, LudranoApp*)> scrivi;
        Risposte risposte;
        QStringList domande;
        bool log_da_salvare; // after the road: Exit asks
    };
    const Caso casi[] = {
        {"search + Save",
         [](Salvataggi&, LudranoApp* w) {
             w->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
             cerca(w, "K1AA");
         },
         [](Salvataggi&, LudranoApp* w) { w->salva_adif(); }, Risposte{true, OF::Create, true},
         {"yes_no", "output_folder", "yes_no_default_no", "info"}, true},
        {"queue + Export ADIF",
         [](Salvataggi&, LudranoApp* w) {
             w->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
             w->_toggle_coda_export(w->qsos_caricati[0]);
         },
         [](Salvataggi&, LudranoApp* w) {
             const std::unique_ptr<QMenu> m(w->_crea_menu_esporta(w->_coda_export));
             QAction* adif = m->findChild<QAction*>(QStringLiteral("esporta_adif"));
             ASSERT_NE(adif, nullptr);
             adif->trigger();
         },
         Risposte{true, OF::Create, true}, {"yes_no", "output_folder", "yes_no_default_no", "info"}, true},
        // The copy holds an evening's edit that the original reopened from the recent files lacks.
        {"label window's copy",
         [](Salvataggi& t, LudranoApp* w) { w->carica_da_storico(t.log); },
         [](Salvataggi& t, LudranoApp* w) {
             QSLMasterDialog* d = t.finestra_qsl(w);
             ASSERT_NE(d, nullptr);
             d->_selected = {0};
             d->_aggiorna_sent();
             d->_chiudi();
         },
         Risposte{false, OF::Create, true}, {"yes_no_cancel", "output_folder", "yes_no_cancel", "info"}, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::optional<Finestra> w;
        ASSERT_NO_FATAL_FAILURE(serata_salvata(w));
        c.prepara(*this, w->get());

        p->clear();
        for (const auto& a : c.risposte)
            p->queue(a);
        c.scrivi(*this, w->get());
        ASSERT_EQ(p->kinds(), c.domande);
        if (c.domande.contains("yes_no_default_no")) {
            const auto& domanda = p->calls()[2];
            EXPECT_EQ(domanda.title, "Salvare solo una parte del log?");
            EXPECT_EQ(domanda.text,
                      "Il file log_QSL.adif è quello che il programma riapre al prossimo avvio.\n\n"
                      "Sostituendolo, conterrà solo 1 dei 4 QSO del log: gli altri restano soltanto in memoria "
                      "e il log resta da salvare.\n\nSostituirlo comunque?");
            EXPECT_EQ(adif::apri_log(copia).size(), 1); // replaced, as the operator chose
        } else {
            EXPECT_EQ(p->calls()[2].title, "Sostituire il file?");
        }
        EXPECT_EQ((*w)->_log_modificato, c.log_da_salvare);
        EXPECT_EQ(ultimo_log(), copia);

        // Exit, with the view back to the whole log; the closing question saves the whole log.
        (*w)->_pulisci_ricerca();
        const QStringList sullo_schermo = come_testi((*w)->qsos_caricati);
        p->clear();
        p->queue(true);
        p->queue(OF::Create);
        chiudi(w);
        EXPECT_EQ(p->kinds(), c.log_da_salvare ? QStringList({"yes_no_cancel", "output_folder", "info"}) : QStringList());

        avvia(w, sullo_schermo.size());
        EXPECT_EQ(come_testi((*w)->qsos_caricati), sullo_schermo);
        EXPECT_FALSE((*w)->_log_modificato);
        chiudi(w);
    }
}

// The other writes of records that are not the log (the downloaded contacts without a match,
// the eQSL review's non-SWL records, the log editor's Cabrillo file as ADIF) ask before they
// replace the log's own file; No, the default, writes nothing.
TEST_F(Salvataggi, OtherWritesOverTheLogsOwnFileAskFirst)
{
    std::optional<Finestra> w;
    avvia(w, 3);
    LudranoApp* app = w->get();
    ASSERT_EQ(QFileInfo(app->filepath).absoluteFilePath(), QFileInfo(log).absoluteFilePath());
    const QByteArray prima = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QsoList estranei = {make_qso({{"call", "QZ9ZZ"}, {"qso_date", "20240101"}, {"band", "20m"}, {"mode", "CW"}})};
    const QString cabrillo = scrivi(home.file(QStringLiteral("gara.cbr")),
                                    "START-OF-LOG: 3.0\nCALLSIGN: QX0AA\n"
                                    "QSO: 14000 CW 2024-01-01 1200 QX0AA 599 001 QA1AA 599 002\nEND-OF-LOG:\n");
    struct Caso {
        const char* nome;
        std::function<void()> scrivi;
    };
    const Caso casi[] = {
        {"unmatched downloads", [&] { app->_salva_non_match(app, estranei, QStringLiteral("lotw")); }},
        {"eQSL review",
         [&] {
             EqslUnconfirmedDialog d(app, estranei, QStringLiteral("u"), QStringLiteral("p"));
             ASSERT_TRUE(QTest::qWaitFor([&] { return d.pronta(); }, 60000));
             d._salva_non_swl();
         }},
        {"editor's Cabrillo file",
         [&] {
             QPointer<LogEditor> ed = app->apri_preview();
             ASSERT_TRUE(ed);
             ed->apri_file(cabrillo);
             ASSERT_TRUE(ed->su_file());
             ed->salva_file(); // the button waits for an edit; the save is the same
             delete ed.data();
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        p->clear();
        p->queue(ScriptedPrompts::Answer(log));
        p->queue(false);
        c.scrivi();
        EXPECT_EQ(p->kinds(), (QStringList{"save_file", "yes_no_default_no"}));
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), prima);
    }
    chiudi(w);
}

// The label window's Yes writes the original: that file holds the marks now, so it is the
// last log, and the next start shows the contacts as sent.
TEST_F(Salvataggi, TheLabelWindowsOverwriteOfTheOriginalIsTheNextStartsLog)
{
    std::optional<Finestra> w;
    avvia(w, 3);
    (*w)->_log_modificato = true;
    p->queue(OF::Create);
    (*w)->salva_adif();
    ASSERT_EQ(ultimo_log(), copia);

    QSLMasterDialog* d = finestra_qsl(w->get());
    ASSERT_NE(d, nullptr);
    d->_selected = {0, 1};
    p->clear();
    p->queue(true); // Yes = over the original
    d->_aggiorna_sent();
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "info"}));
    EXPECT_FALSE((*w)->_log_modificato);
    EXPECT_EQ(ultimo_log(), log);
    d->_chiudi();
    const QStringList sullo_schermo = come_testi((*w)->qsos_caricati);
    p->clear();
    chiudi(w);
    EXPECT_TRUE(p->kinds().isEmpty());

    avvia(w, 3);
    EXPECT_EQ((*w)->filepath, log);
    EXPECT_EQ(come_testi((*w)->qsos_caricati), sullo_schermo);
    int inviati = 0;
    for (const QsoPtr& q : (*w)->qsos_caricati)
        inviati += q->get(u"qsl_sent") == u"Y";
    EXPECT_EQ(inviati, 2);
}

// Two profiles, each reopening its own last log. An edited log of A stays on screen when B is
// put in use; its save is A's last log, not B's, and each profile's start shows its own work.
TEST_F(Salvataggi, ASaveIsTheLastLogOfTheProfileWhoseLogIsOnScreen)
{
    const QString log_b = scrivi(home.file(QStringLiteral("radio/b.adi")),
                                 "<EOH>\n<CALL:4>W9BB<QSO_DATE:8>20230101<TIME_ON:4>0800<EOR>\n");
    profili(Json{{"A", profilo("QX0AA", log, true)}, {"B", profilo("QX0BB", log_b, false)}});
    std::optional<Finestra> w;
    avvia(w, 3);
    ASSERT_EQ((*w)->profilo_attivo.value_or(""), "A");
    (*w)->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
    {
        GestioneProfiliDialog g(*w->get());
        g.usa(QStringLiteral("B"), (*w)->_carica_profili()["B"]);
    }
    ASSERT_EQ((*w)->profilo_attivo.value_or(""), "B");
    ASSERT_EQ((*w)->qsos_caricati.size(), 4); // the log stays on screen
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    // The next start applies B, which reopens its own log: the warning says where the save is.
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "info", "warning"}));
    EXPECT_TRUE(p->calls()[2].text.startsWith(u"log_QSL.adif è ora l'ultimo log del profilo A"));
    EXPECT_EQ(ultimo_log("A"), copia);
    EXPECT_EQ(ultimo_log("B"), log_b);
    chiudi(w);

    // B's start shows B's log; then A is put in use again and A's start shows the saved edit.
    avvia(w, 1);
    EXPECT_EQ((*w)->filepath, log_b);
    {
        GestioneProfiliDialog g(*w->get());
        g.usa(QStringLiteral("A"), (*w)->_carica_profili()["A"]);
    }
    chiudi(w);
    avvia(w, 4);
    EXPECT_EQ((*w)->filepath, copia);
    EXPECT_TRUE(calls((*w)->qsos_caricati).contains("W1NEW"));
    chiudi(w);
}

// A profile renamed or deleted while its log is on screen: the save follows the rename, and
// after the deletion it goes to the profile in use.
TEST_F(Salvataggi, TheLogsProfileFollowsARenameAndADeletion)
{
    profili(Json{{"A", profilo("QX0AA", log, true)}, {"B", profilo("QX0BB", QString(), false)}});
    std::optional<Finestra> w;
    avvia(w, 3);
    auto g = std::make_unique<GestioneProfiliDialog>(*w->get());
    g->usa(QStringLiteral("B"), (*w)->_carica_profili()["B"]);
    // Edit renames A to C through the profile form.
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<DialogoProfilo*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "no profile form open";
            if (QWidget* m = QApplication::activeModalWidget())
                m->close();
            return;
        }
        f->campo("nome")->setText(QStringLiteral("C"));
        premi(*f, QStringLiteral("conferma"));
    });
    g->modifica(QStringLiteral("A"), (*w)->_carica_profili()["A"]);
    ASSERT_TRUE(profilo_dal_file(profili_path(), QStringLiteral("C")));
    (*w)->_log_modificato = true;
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    EXPECT_EQ(ultimo_log("C"), copia);
    EXPECT_TRUE(ultimo_log("B").isEmpty());

    p->clear();
    p->queue(true);
    g->elimina(QStringLiteral("C"));
    (*w)->_log_modificato = true;
    QFile::remove(copia);
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    EXPECT_EQ(ultimo_log("B"), copia);
    g.reset();
    chiudi(w);
}

// The profiles file cannot be written: the log's save stands and says so, and a warning says
// the next start will not reopen it; the same for Open.
TEST_F(Salvataggi, AProfilesFileThatCannotTakeTheLastLogIsTold)
{
    PermessiVincolanti permessi;
    if (!permessi.attivi())
        GTEST_SKIP() << "the permissions cannot be made to bind";
    std::optional<Finestra> w;
    avvia(w, 3);
    (*w)->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
    const QByteArray prima = leggi(profili_path());
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0555), 0);
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    const QStringList domande = p->kinds();
    const auto chiamate = p->calls();
    p->clear();
    const QString altro = scrivi(home.file(QStringLiteral("radio/altro.adi")), kTreQso);
    p->queue(altro);
    (*w)->sfoglia_file();
    const QStringList domande_open = p->kinds();
    const auto chiamate_open = p->calls();
    ::chmod(QFile::encodeName(home.path()).constData(), 0755);

    ASSERT_EQ(domande, (QStringList{"output_folder", "info", "warning"}));
    EXPECT_EQ(chiamate[1].text, "File ADIF salvato:\nlog_QSL.adif");
    EXPECT_TRUE(chiamate[2].text.startsWith(u"Il profilo A non ha potuto registrare log_QSL.adif come ultimo log:\n"))
        << chiamate[2].text.toStdString();
    EXPECT_TRUE(chiamate[2].text.endsWith(u"\n\nIl file resta com'è, ma al prossimo avvio il programma non lo riaprirà."));
    EXPECT_EQ(adif::apri_log(copia).size(), 4);
    EXPECT_EQ(leggi(profili_path()), prima);
    ASSERT_EQ(domande_open, (QStringList{"open_file", "warning"}));
    EXPECT_TRUE(chiamate_open[1].text.startsWith(u"Il profilo A non ha potuto registrare altro.adi come ultimo log:\n"));
    EXPECT_EQ(ultimo_log(), log);
    chiudi(w);
}

// A keyring that refuses, and a profile that still holds a secret of an older file in clear:
// the run's first profiles write tells it once, also when that write is the start's Open of
// the last log or a key of the active profile.
TEST_F(Salvataggi, TheRunsFirstProfilesWriteTellsTheKeyringsNotice)
{
    auto store = std::make_shared<platform::CredenzialiInMemoria>();
    store->rifiuta(true, true);
    platform::imposta_credenziali(store);
    const auto ripristina =
        qScopeGuard([] { platform::imposta_credenziali(std::make_shared<platform::CredenzialiInMemoria>()); });
    Json j{{"A", profilo("QX0AA", log, true)}};
    j["A"]["eqsl_password"] = "in-chiaro";
    profili(j);
    const auto avvisi = [&] {
        int n = 0;
        for (const auto& c : p->calls())
            if (c.kind == "warning" && c.text.contains(T("prof_cred_in_chiaro")))
                ++n;
        return n;
    };
    for (const bool apertura : {true, false}) {
        SCOPED_TRACE(apertura ? "the start's Open" : "a key of the active profile");
        p->clear();
        std::optional<Finestra> w;
        if (apertura) {
            avvia(w, 3);
        } else {
            w.emplace();
            (*w)->profilo_attivo = QStringLiteral("A");
            EXPECT_TRUE((*w)->_scrivi_chiavi_profilo_attivo({{"eqsl_last_download", "20240101"}}).errore.isEmpty());
        }
        EXPECT_EQ(avvisi(), 1) << p->kinds().join(u' ').toStdString();
        // Said once in the run.
        EXPECT_TRUE((*w)->_scrivi_chiavi_profilo_attivo({{"eqsl_last_download", "20240102"}}).errore.isEmpty());
        EXPECT_EQ(avvisi(), 1);
        EXPECT_TRUE(leggi(profili_path()).contains("in-chiaro"));
        w.reset();
    }
}

// Exit → Yes with a search in force writes the whole log: the view is only a view, and the
// program closes with every contact in the file the next start opens.
TEST_F(Salvataggi, TheClosingSaveWritesTheWholeLogWhateverTheView)
{
    std::optional<Finestra> w;
    avvia(w, 3);
    (*w)->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
    cerca(w->get(), "K1BB");
    ASSERT_EQ((*w)->_qsos_attivi().size(), 1);
    const QStringList sullo_schermo = come_testi((*w)->qsos_caricati);
    p->clear();
    p->queue(true); // save and exit
    p->queue(OF::Create);
    chiudi(w);
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "output_folder", "info"}));
    EXPECT_EQ(come_testi(adif::apri_log(copia)), sullo_schermo);
    avvia(w, 4);
    EXPECT_EQ(come_testi((*w)->qsos_caricati), sullo_schermo);
    chiudi(w);
}

namespace {

// A file of its own for the log editor, lacking the fields the completion dialog offers.
const QByteArray kFileEditor = "<EOH>\n<CALL:4>W2XX<QSO_DATE:8>20220101<TIME_ON:4>0700<EOR>\n";

} // namespace

// The log editor's Normalise on a file of its own: the completion dialog's values change that
// file, never the main log's flag, and a contact logged meanwhile leaves the log unsaved.
TEST_F(Salvataggi, TheEditorsNormaliseOnAFileLeavesTheMainLogsFlagToTheMainLog)
{
    const QString file = scrivi(home.file(QStringLiteral("radio/altro.adi")), kFileEditor);
    for (const bool contatto_nel_frattempo : {false, true}) {
        SCOPED_TRACE(contatto_nel_frattempo ? "a contact arrives meanwhile" : "nothing else happens");
        Finestra w;
        w->_carica_adif_da_path(log);
        ASSERT_FALSE(w->_log_modificato);
        QPointer<LogEditor> ed = w->apri_preview();
        ASSERT_TRUE(ed);
        ed->apri_file(file);
        ASSERT_TRUE(ed->su_file());
        p->clear();
        ed->normalizza_adif();
        QPointer<CompletaCampiDialog> d = w->findChild<CompletaCampiDialog*>();
        ASSERT_NE(d, nullptr);
        if (contatto_nel_frattempo)
            w->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
        for (QCheckBox* c : d->findChildren<QCheckBox*>())
            c->setChecked(c->objectName() == u"spunta_QSL_SENT");
        clic(*d, QStringLiteral("applica"));
        ASSERT_TRUE(attendi([&] { return d.isNull(); }));
        EXPECT_EQ(w->_log_modificato, contatto_nel_frattempo);
        EXPECT_TRUE(ed->modificato());
        delete ed.data();
    }
}

// Right after a whole save the log is saved; a write of part of it, or of records that are not
// the log, over that saved copy (the file the next start opens), answered Yes, leaves the log
// unsaved by every road, and its question names what the file will then hold.
TEST_F(Salvataggi, APartOverTheCopyJustSavedWholeLeavesTheLogUnsaved)
{
    using Risposte = std::vector<ScriptedPrompts::Answer>;
    const QsoList estranei = {make_qso({{"call", "QZ9ZZ"}, {"qso_date", "20240101"}, {"band", "20m"}, {"mode", "CW"}})};
    const QString cabrillo = scrivi(home.file(QStringLiteral("gara.cbr")),
                                    "START-OF-LOG: 3.0\nCALLSIGN: QX0AA\n"
                                    "QSO: 14000 CW 2024-01-01 1200 QX0AA 599 001 QA1AA 599 002\nEND-OF-LOG:\n");
    const QString parte = "Sostituendolo, conterrà solo 1 dei 3 QSO del log: gli altri restano soltanto in memoria "
                          "e il log resta da salvare.";
    const QString estranea = "Sostituendolo, conterrà i record di questo salvataggio (1), che non sono QSO del log, e "
                             "non più i 3 QSO del log: il log resta soltanto in memoria e da salvare.";
    const auto editor = [](LudranoApp* w, const QString& file, const std::function<void(LogEditor*)>& fai) {
        QPointer<LogEditor> ed = w->apri_preview();
        ASSERT_TRUE(ed);
        if (!file.isEmpty())
            ed->apri_file(file);
        fai(ed);
        delete ed.data();
    };
    struct Caso {
        const char* nome;
        std::function<void(LudranoApp*)> scrivi;
        Risposte risposte; // the last one answers the question over the copy
        QString parole;
    };
    const Caso casi[] = {
        {"search + Save",
         [](LudranoApp* w) {
             cerca(w, "K1AA");
             w->salva_adif();
         },
         Risposte{true, OF::Create, true}, parte},
        {"queue + Export selection > ADIF",
         [](LudranoApp* w) {
             w->_toggle_coda_export(w->qsos_caricati[0]);
             const std::unique_ptr<QMenu> m(w->_crea_menu_esporta(w->_coda_export));
             m->findChild<QAction*>(QStringLiteral("esporta_adif"))->trigger();
         },
         Risposte{true, OF::Create, true}, parte},
        {"log editor's export selected",
         [&](LudranoApp* w) {
             editor(w, {}, [&](LogEditor* ed) {
                 ed->tabella()->selectionModel()->select(ed->tabella()->model()->index(0, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
                 ed->esporta_selezionati();
             });
         },
         Risposte{copia, true}, parte},
        {"log editor's Cabrillo file as ADIF",
         [&](LudranoApp* w) { editor(w, cabrillo, [&](LogEditor* ed) { ed->salva_file(); }); },
         Risposte{copia, true}, estranea},
        {"downloads' unmatched save",
         [&](LudranoApp* w) {
             w->_salva_non_match(w, estranei, QStringLiteral("lotw"));
             ASSERT_TRUE(attendi([&] { return scritture_in_corso(w) == 0; })); // written on a worker
         },
         Risposte{copia, true}, estranea},
        {"eQSL review's save",
         [&](LudranoApp* w) {
             EqslUnconfirmedDialog d(w, estranei, QStringLiteral("u"), QStringLiteral("p"));
             ASSERT_TRUE(attendi([&] { return d.pronta(); }));
             d._salva_non_swl();
             ASSERT_TRUE(attendi([&] { return scritture_in_corso(w) == 0; }));
         },
         Risposte{copia, true}, estranea},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::optional<Finestra> w;
        ASSERT_NO_FATAL_FAILURE(serata_salvata(w));

        p->clear();
        for (const auto& a : c.risposte)
            p->queue(a);
        c.scrivi(w->get());
        const auto& chiamate = p->calls();
        const auto domanda =
            std::find_if(chiamate.begin(), chiamate.end(), [](const auto& k) { return k.kind == "yes_no_default_no"; });
        ASSERT_NE(domanda, chiamate.end()) << p->kinds().join(u' ').toStdString();
        EXPECT_TRUE(domanda->text.startsWith(u"Il file log_QSL.adif è quello che il programma riapre al prossimo avvio."));
        EXPECT_TRUE(domanda->text.contains(c.parole)) << domanda->text.toStdString();
        EXPECT_EQ(adif::apri_log(copia).size(), 1); // replaced, as the operator chose
        EXPECT_TRUE((*w)->_log_modificato);

        // Exit asks; No closes without saving.
        (*w)->_pulisci_ricerca();
        p->clear();
        p->queue(false);
        chiudi(w);
        EXPECT_EQ(p->kinds(), QStringList{"yes_no_cancel"});
    }
}

namespace {

// Scripted answers, and a WSJT-X contact arriving while the first yes/no question is up, as
// the question's own event loop lets it.
class PromptsConDatagramma : public ScriptedPrompts {
public:
    std::function<void()> durante;
    bool ask_yes_no(QWidget* w, const QString& t, const QString& x) override
    {
        if (durante)
            std::exchange(durante, nullptr)();
        return ScriptedPrompts::ask_yes_no(w, t, x);
    }
};

} // namespace

// No filter, one contact queued, Export selection > ADIF; under its question a WSJT-X
// contact is logged. After the export the grid shows the whole log with it, as the strip
// says, and the next Save writes it with no word of a filter.
TEST_F(Salvataggi, AContactLoggedUnderTheQueueExportStaysInView)
{
    std::optional<Finestra> w;
    avvia(w, 3);
    LudranoApp* app = w->get();
    const quint16 porta = porta_udp_libera();
    ASSERT_NE(ascolta_wsjtx(*app, porta), nullptr);
    auto domande = std::make_shared<PromptsConDatagramma>();
    set_prompts(domande);
    domande->durante = [&] {
        QsoLoggedWsjtx d;
        d.call = "ja1eve";
        ASSERT_TRUE(invia_datagramma(d.bytes(), porta));
        ASSERT_TRUE(attendi([&] { return app->qsos_caricati.size() == 4; }));
    };
    app->_toggle_coda_export(app->qsos_caricati[0]);
    domande->queue(true);
    domande->queue(OF::StandardDialog);
    domande->queue(ScriptedPrompts::Answer(home.file(QStringLiteral("radio/uno.adif"))));
    {
        const std::unique_ptr<QMenu> m(app->_crea_menu_esporta(app->_coda_export));
        m->findChild<QAction*>(QStringLiteral("esporta_adif"))->trigger();
    }
    ASSERT_EQ(domande->kinds(), (QStringList{"yes_no", "output_folder", "save_file", "info"}));
    EXPECT_EQ(adif::apri_log(home.file(QStringLiteral("radio/uno.adif"))).size(), 1);
    EXPECT_EQ(app->qsos_caricati.size(), 4);
    EXPECT_EQ(app->_qsos_attivi().size(), 4);
    EXPECT_EQ(app->modello_griglia()->rowCount(), 4);
    EXPECT_EQ(app->lbl_filtri->text(), T("nessun_filtro"));
    EXPECT_TRUE(calls(app->_qsos_attivi()).contains("JA1EVE"));

    domande->clear();
    domande->queue(OF::Create);
    app->salva_adif();
    EXPECT_EQ(domande->kinds(), (QStringList{"output_folder", "info"}));
    EXPECT_EQ(adif::apri_log(copia).size(), 4);
    chiudi(w);
}

// "Create 'ADIF_Output'" where no folder can be made (a file of that name in its place, a
// folder that cannot be written): the reason is told, then the question comes back and the
// operator chooses again; nothing is written meanwhile.
TEST_F(Salvataggi, AFolderThatCannotBeMadeIsToldWithItsReason)
{
    std::optional<Finestra> w;
    avvia(w, 3);
    (*w)->_log_modificato = true;
    const QString radio = home.file(QStringLiteral("radio"));
    struct Caso {
        const char* nome;
        std::function<bool()> prepara; // false: the case cannot be made here
        std::function<void()> ripristina;
        QString motivo;
    };
    PermessiVincolanti permessi;
    const Caso casi[] = {
        {"a file in the folder's place",
         [&] { return !scrivi(home.file(QStringLiteral("radio/ADIF_Output")), "not a folder").isEmpty(); },
         [&] { QFile::remove(home.file(QStringLiteral("radio/ADIF_Output"))); }, T("motivo_non_cartella")},
        {"a folder that cannot be written",
         [&] { return permessi.attivi() && ::chmod(QFile::encodeName(radio).constData(), 0555) == 0; },
         [&] { ::chmod(QFile::encodeName(radio).constData(), 0755); }, T("motivo_permesso")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!c.prepara()) {
            c.ripristina();
            continue;
        }
        p->clear();
        p->queue(OF::Create);
        p->queue(OF::Closed);
        (*w)->salva_adif();
        const QStringList domande = p->kinds();
        const auto chiamate = p->calls();
        c.ripristina();
        ASSERT_EQ(domande, (QStringList{"output_folder", "error", "output_folder"}));
        EXPECT_EQ(chiamate[1].title, "Cartella non creata");
        EXPECT_EQ(chiamate[1].text, "Impossibile creare la cartella:\n" + QDir::toNativeSeparators(radio + "/ADIF_Output")
                                        + "\n\n" + c.motivo + "\n\nScegli un'altra destinazione.");
        EXPECT_FALSE(QFileInfo::exists(copia));
        EXPECT_TRUE((*w)->_log_modificato);
    }
    // Chosen again, the folder is made once the place is free.
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
    EXPECT_EQ(adif::apri_log(copia).size(), 3);
    chiudi(w);
}

// A folder where the file would go is named as a folder and the write refused, by the output
// folder's buttons and by the save dialog, for the whole log and for part of it.
TEST_F(Salvataggi, AFolderInPlaceOfTheFileIsRefused)
{
    std::optional<Finestra> w;
    avvia(w, 3);
    (*w)->_log_modificato = true;
    ASSERT_TRUE(QDir().mkpath(copia));
    using Risposte = std::vector<ScriptedPrompts::Answer>;
    const std::pair<const char*, Risposte> casi[] = {
        {"Create", Risposte{OF::Create}},
        {"the save dialog", Risposte{OF::StandardDialog, copia}},
    };
    for (const bool filtro : {false, true}) {
        for (const auto& [nome, risposte] : casi) {
            SCOPED_TRACE(std::string(nome) + (filtro ? ", a search in force" : ""));
            cerca(w->get(), filtro ? QStringLiteral("K1AA") : QString());
            p->clear();
            if (filtro)
                p->queue(true);
            for (const auto& a : risposte)
                p->queue(a);
            (*w)->salva_adif();
            ASSERT_FALSE(p->calls().empty());
            const auto& ultima = p->calls().back();
            EXPECT_EQ(ultima.kind, "error") << p->kinds().join(u' ').toStdString();
            EXPECT_EQ(ultima.text, "log_QSL.adif in:\n" + QDir::toNativeSeparators(QFileInfo(copia).absolutePath())
                                       + "\n\nè una cartella, non un file: nulla è stato scritto. Scegli un altro nome.");
            EXPECT_FALSE(p->kinds().contains("yes_no_cancel"));
            EXPECT_TRUE(QFileInfo(copia).isDir());
            EXPECT_TRUE((*w)->_log_modificato);
        }
    }
    p->clear();
    p->queue(false);
    chiudi(w);
}

// From a fresh install (the last log is not reopened): the evening's save of log.adi goes to
// the dedicated folder and into the recent files; the next evening opens log.adi again, and
// its save over that copy says how many contacts the copy holds that the log lacks, No by
// default; Yes still replaces it.
TEST_F(Salvataggi, AnOlderLogOverANewerSaveSaysWhatTheFileHoldsThatTheLogLacks)
{
    Json j = profilo("QX0AA", QString(), true);
    j["pref_apri_ultimo_log"] = false;
    profili(Json{{"A", j}});
    std::optional<Finestra> w;
    avvia(w, 0);
    (*w)->_carica_adif_da_path(log);
    (*w)->_add_al_log({contatto_wsjtx("JA1EVE", "1200")});
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    ASSERT_EQ(adif::apri_log(copia).size(), 4);
    chiudi(w);

    avvia(w, 0);
    const QStringList recenti = impostazioni::storico_da_file((*w)->storico_path, {});
    EXPECT_TRUE(recenti.contains(QFileInfo(copia).absoluteFilePath())) << recenti.join(u' ').toStdString();
    (*w)->_carica_adif_da_path(log);
    (*w)->_add_al_log({contatto_wsjtx("W1NEW", "1300")});
    for (const bool sostituisci : {false, true}) {
        SCOPED_TRACE(sostituisci ? "Yes" : "No, then Cancel in the save dialog");
        p->clear();
        p->queue(OF::Create);
        p->queue(sostituisci);
        (*w)->salva_adif();
        ASSERT_GE(p->calls().size(), 2u);
        const auto& domanda = p->calls()[1];
        EXPECT_EQ(domanda.kind, "yes_no_cancel_default_no");
        EXPECT_EQ(domanda.title, "Sostituire il file?");
        EXPECT_TRUE(domanda.text.startsWith(u"Il file log_QSL.adif esiste già in:"));
        EXPECT_TRUE(domanda.text.contains(u"Contiene 1 QSO che non sono nel log sullo schermo")) << domanda.text.toStdString();
        const QStringList nella_copia = calls(adif::apri_log(copia));
        EXPECT_EQ(nella_copia.contains("JA1EVE"), !sostituisci);
        EXPECT_EQ((*w)->_log_modificato, !sostituisci);
    }
    chiudi(w);
}

// The same question asked by the real box: Escape is its Cancel, as the box says. Nothing is
// written and no save dialog follows; the log stays unsaved.
TEST_F(Salvataggi, EscapeOnTheCountedReplaceQuestionWritesNothingAndOpensNoSaveDialog)
{
    Json j = profilo("QX0AA", QString(), true);
    j["pref_apri_ultimo_log"] = false;
    profili(Json{{"A", j}});
    std::optional<Finestra> w;
    avvia(w, 0);
    (*w)->_carica_adif_da_path(log);
    (*w)->_add_al_log({contatto_wsjtx("JA1EVE", "1200")});
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    ASSERT_EQ(adif::apri_log(copia).size(), 4);
    chiudi(w);
    avvia(w, 0);
    (*w)->_carica_adif_da_path(log);
    (*w)->_add_al_log({contatto_wsjtx("W1NEW", "1300")});
    const QByteArray salvato = leggi(copia);
    const QStringList cartella = QDir(QFileInfo(copia).absolutePath()).entryList(QDir::Files);

    set_prompts(nullptr);
    const auto rimetti = qScopeGuard([&] { p.installa(); });
    // The folder question takes "Create", the replace question Escape; anything else (a save
    // dialog) is seen and closed.
    QString domanda;
    ManoSuiModali mano([&](QWidget* m) {
        const auto bottoni = m->findChildren<QAbstractButton*>();
        const auto crea = std::find_if(bottoni.begin(), bottoni.end(),
                                       [](const QAbstractButton* b) { return b->text() == T("cartella_crea"); });
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            domanda = box->text();
            ManoSuiModali::premi(m, Qt::Key_Escape);
        } else if (crea != bottoni.end()) {
            (*crea)->click();
        } else if (auto* d = qobject_cast<QDialog*>(m)) {
            d->reject();
        }
    });
    (*w)->salva_adif();
    EXPECT_EQ(mano.visti(), (QStringList{"QDialog", "QMessageBox"}));
    EXPECT_EQ(mano.scaduti(), 0);
    EXPECT_TRUE(domanda.contains(u"Contiene 1 QSO che non sono nel log sullo schermo")) << domanda.toStdString();
    EXPECT_EQ(leggi(copia), salvato);
    EXPECT_EQ(QDir(QFileInfo(copia).absolutePath()).entryList(QDir::Files), cartella);
    EXPECT_TRUE((*w)->_log_modificato);

    p.installa();
    p->clear();
    p->queue(false);
    chiudi(w);
}

// Files of another kind (CSV, Excel, HTML, Cabrillo) written over the copy just saved whole
// ask first, saying the file will no longer hold the log; No writes nothing, Yes writes and
// leaves the log unsaved.
TEST_F(Salvataggi, AnExportOverTheFileTheNextStartOpensAsksAndLeavesTheLogUnsaved)
{
    platform::imposta_opener([](const QString&) { return true; });
    const auto ripristina = qScopeGuard([] { platform::imposta_opener({}); });
    struct Caso {
        const char* nome;
        std::function<void(LudranoApp*)> scrivi;
    };
    const Caso casi[] = {
        {"CSV", [](LudranoApp* w) { w->esporta_csv(); }},
        {"Excel", [](LudranoApp* w) { w->esporta_excel(); }},
        {"HTML", [](LudranoApp* w) { w->esporta_html(); }},
        {"Cabrillo",
         [](LudranoApp* w) {
             w->esporta_cabrillo_standalone();
             auto* d = qobject_cast<EsportaCabrilloDialog*>(w->_cabrillo_win.data());
             ASSERT_NE(d, nullptr);
             d->campo(QStringLiteral("CALLSIGN"))->setText(QStringLiteral("QX0AA"));
             d->genera_cbr();
             if (w->_cabrillo_win)
                 w->_cabrillo_win->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    for (const Caso& c : casi) {
        for (const bool si : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (si ? ", Yes" : ", No"));
            std::optional<Finestra> w;
            ASSERT_NO_FATAL_FAILURE(serata_salvata(w));
            const QByteArray salvato = leggi(copia);

            p->clear();
            p->queue(ScriptedPrompts::Answer(copia));
            p->queue(si);
            c.scrivi(w->get());
            ASSERT_GE(p->calls().size(), 2u) << p->kinds().join(u' ').toStdString();
            const auto& domanda = p->calls()[1];
            EXPECT_EQ(domanda.kind, "yes_no_default_no");
            EXPECT_EQ(domanda.title, "Sostituire un file del log?");
            EXPECT_TRUE(domanda.text.contains(u"Sostituendolo con questo file, non conterrà più i 3 QSO del log"))
                << domanda.text.toStdString();
            EXPECT_EQ(leggi(copia) == salvato, !si);
            EXPECT_EQ((*w)->_log_modificato, si);
            p->clear();
            p->queue(false);
            chiudi(w);
        }
    }
}

namespace {

// Downloaded records that match no contact, each a call of its own.
QsoList scaricati(int n)
{
    QsoList l;
    for (int i = 0; i < n; ++i)
        l << make_qso({{"call", QStringLiteral("QZ%1A").arg(i, 6, 10, QChar(u'0'))},
                       {"qso_date", "20230101"},
                       {"band", "20m"},
                       {"mode", "CW"}});
    return l;
}

} // namespace

// An edit saved whole, then downloaded records written on a worker over that saved copy (the
// file the next start opens, Yes to its question), and Exit while the writer stands at each of
// its looks in turn, or right after it: the quit waits for the write, tells what it wrote, and
// asks about the log, which the write left in no file.
TEST_F(Salvataggi, ExitDuringAConfirmedWriteOnAWorkerWaitsForItTellsItAndAsks)
{
    constexpr int n = 5000; // the writer looks at records 0, 2048 and 4096
    const QsoList righe = scaricati(n);
    const auto ripristina = qScopeGuard([] { passo_scrittura = {}; });
    struct Strada {
        const char* nome;
        std::function<void(LudranoApp*)> salva;
    };
    const Strada strade[] = {
        {"downloads' unmatched save", [&](LudranoApp* w) { w->_salva_non_match(w, righe, QStringLiteral("lotw")); }},
        {"eQSL review's save",
         [&](LudranoApp* w) {
             QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(w, righe, QStringLiteral("u"), QStringLiteral("p"));
             ASSERT_TRUE(attendi([&] { return d->pronta(); }));
             d->_salva_non_swl();
             d->close(); // the write goes on without its window
         }},
    };
    for (const Strada& s : strade) {
        for (int al = 0; al <= 3; ++al) {
            SCOPED_TRACE(std::string(s.nome) + ", Exit at look " + std::to_string(al));
            std::optional<Finestra> w;
            ASSERT_NO_FATAL_FAILURE(serata_salvata(w));

            auto cancello = std::make_shared<Cancello>();
            auto viste = std::make_shared<std::atomic<int>>(0);
            passo_scrittura = [cancello, viste, al] {
                if ((*viste)++ == al)
                    cancello->attendi();
            };
            p->clear();
            p->queue(ScriptedPrompts::Answer(copia));
            p->queue(true);
            s.salva(w->get());
            ASSERT_EQ(p->kinds(), (QStringList{"save_file", "yes_no_default_no"}));
            if (al < 3)
                ASSERT_TRUE(attendi([&] { return cancello->raggiunto(); }));
            EXPECT_TRUE((*w)->_log_modificato); // from the Yes on

            p->clear();
            p->queue(false); // the closing question: do not save
            QTimer::singleShot(0, [cancello] { cancello->apri(); });
            chiudi(w);
            EXPECT_EQ(p->kinds(), (QStringList{"info", "yes_no_cancel"}));
            EXPECT_TRUE(p->calls()[0].text.startsWith(QStringLiteral("%1 QSO salvati in:").arg(n)))
                << p->calls()[0].text.toStdString();
            EXPECT_EQ(adif::apri_log(copia).size(), n);
        }
    }
}

// "Salva SWL" with its path on the copy just saved whole (the file the next start opens) asks
// as the other saves do: No adds nothing, Yes adds the report and leaves the log unsaved.
TEST_F(Salvataggi, TheSwlSaveOverTheSavedLogAsksAndLeavesTheLogUnsaved)
{
    const QsoList rapporto = {make_qso(
        {{"call", "SWL1234"}, {"qso_date", "20240101"}, {"time_on", "0900"}, {"band", "20m"}, {"mode", "CW"}})};
    for (const bool si : {false, true}) {
        SCOPED_TRACE(si ? "Yes" : "No");
        std::optional<Finestra> w;
        ASSERT_NO_FATAL_FAILURE(serata_salvata(w));
        const QByteArray salvato = leggi(copia);

        QPointer<EqslUnconfirmedDialog> d =
            new EqslUnconfirmedDialog(w->get(), rapporto, QStringLiteral("u"), QStringLiteral("p"));
        ASSERT_TRUE(attendi([&] { return d->pronta(); }));
        ASSERT_EQ(d->_swl_selezionati().size(), 1);
        d->entry_path->setText(copia);
        p->clear();
        p->queue(si);
        d->_salva_swl();
        ASSERT_TRUE(attendi([&] { return !d->in_salvataggio(); }));
        ASSERT_FALSE(p->calls().empty());
        const auto& domanda = p->calls()[0];
        EXPECT_EQ(domanda.kind, "yes_no_default_no");
        EXPECT_EQ(domanda.title, "Aggiungere a un file del log?");
        EXPECT_TRUE(domanda.text.startsWith(u"Il file log_QSL.adif è quello che il programma riapre al prossimo avvio."))
            << domanda.text.toStdString();
        EXPECT_EQ(leggi(copia) == salvato, !si);
        EXPECT_EQ((*w)->_log_modificato, si);
        d->close();

        p->clear();
        p->queue(false);
        chiudi(w);
        EXPECT_EQ(p->kinds(), si ? QStringList{"yes_no_cancel"} : QStringList{});
    }
}

// Another profile's last log holds contacts the log on screen lacks. A write over it of part of
// the log, of records that are not the log or of another kind, and the whole save through the
// save dialog, say how many, with No as the default, and nothing about the log on screen being
// left in memory only: that file never held it, and its flag is not touched.
TEST_F(Salvataggi, AWriteOverAnotherProfilesLastLogSaysHowManyContactsItWouldLose)
{
    const QString altro = scrivi(home.file(QStringLiteral("radio/altro.adi")),
                                 "<EOH>\n<CALL:4>W9XX<QSO_DATE:8>20230101<TIME_ON:4>0800<BAND:3>80m<MODE:2>CW<EOR>\n"
                                 "<CALL:4>W9YY<QSO_DATE:8>20230102<TIME_ON:4>0800<BAND:3>80m<MODE:2>CW<EOR>\n"
                                 "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>0900<BAND:3>20m<MODE:2>CW<EOR>\n");
    using Risposte = std::vector<ScriptedPrompts::Answer>;
    struct Caso {
        const char* nome;
        std::function<void(LudranoApp*)> scrivi;
        Risposte prima; // the answers before the question over the file
        bool intero;
    };
    const Caso casi[] = {
        {"CSV export", [](LudranoApp* w) { w->esporta_csv(); }, Risposte{altro}, false},
        {"filtered save",
         [](LudranoApp* w) {
             cerca(w, "K1AA");
             w->salva_adif();
         },
         Risposte{true, OF::StandardDialog, altro}, false},
        {"downloads' unmatched save",
         [](LudranoApp* w) {
             w->_salva_non_match(w, scaricati(1), QStringLiteral("lotw"));
             ASSERT_TRUE(attendi([&] { return scritture_in_corso(w) == 0; }));
         },
         Risposte{altro}, false},
        {"whole save through the save dialog", [](LudranoApp* w) { w->salva_adif(); },
         Risposte{OF::StandardDialog, altro}, true},
    };
    for (const Caso& c : casi) {
        for (const bool si : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (si ? ", Yes" : ", No"));
            profili(Json{{"A", profilo("QX0AA", log, true)}, {"B", profilo("QX0BB", altro, false)}});
            const QByteArray prima = leggi(altro);
            std::optional<Finestra> w;
            avvia(w, 3);
            ASSERT_FALSE((*w)->_log_modificato);
            p->clear();
            for (const auto& a : c.prima)
                p->queue(a);
            p->queue(si);
            c.scrivi(w->get());
            const auto& chiamate = p->calls();
            const auto domanda = std::find_if(chiamate.begin(), chiamate.end(),
                                              [](const auto& k) { return k.kind == "yes_no_default_no"; });
            ASSERT_NE(domanda, chiamate.end()) << p->kinds().join(u' ').toStdString();
            EXPECT_TRUE(domanda->text.startsWith(u"Il file altro.adi è l'ultimo log del profilo B"))
                << domanda->text.toStdString();
            EXPECT_TRUE(domanda->text.contains(u"Contiene 2 QSO che non sono nel log sullo schermo"))
                << domanda->text.toStdString();
            EXPECT_FALSE(domanda->text.contains(u"memoria")) << domanda->text.toStdString();
            EXPECT_EQ(leggi(altro) == prima, !si);
            EXPECT_FALSE((*w)->_log_modificato);
            (*w)->_pulisci_ricerca();
            p->clear();
            p->queue(false);
            chiudi(w);
            if (si && c.intero)
                EXPECT_EQ(adif::apri_log(altro).size(), 3);
            scrivi(altro, prima); // as it was, for the next road
        }
    }
}

// After a reopen from the recent files, or after "Usa" of another profile, the file the next
// start opens is not the log's own and holds 8 contacts none of which is on screen: a CSV, a
// filtered save and the downloads' unmatched save over it count them, with No as the default,
// never speak of the log staying in memory, and No keeps the file as it was.
TEST_F(Salvataggi, AWriteOverTheNextStartsFileThatIsNotTheLogsCountsWhatItHolds)
{
    QByteArray otto = "<EOH>\n";
    for (int i = 0; i < 8; ++i)
        otto += QStringLiteral("<CALL:4>W9X%1<QSO_DATE:8>20230101<TIME_ON:4>08%2<BAND:3>80m<MODE:2>CW<EOR>\n")
                    .arg(i)
                    .arg(i, 2, 10, QChar(u'0'))
                    .toUtf8();
    const QString prossimo = home.file(QStringLiteral("radio/prossimo.adi"));
    using Risposte = std::vector<ScriptedPrompts::Answer>;
    struct Strada {
        const char* nome;
        std::function<void(LudranoApp*)> scrivi;
        Risposte prima;
    };
    const Strada strade[] = {
        {"CSV export", [](LudranoApp* w) { w->esporta_csv(); }, Risposte{prossimo}},
        {"filtered save",
         [](LudranoApp* w) {
             cerca(w, "K1AA");
             w->salva_adif();
         },
         Risposte{true, OF::StandardDialog, prossimo}},
        {"downloads' unmatched save",
         [](LudranoApp* w) {
             w->_salva_non_match(w, scaricati(1), QStringLiteral("lotw"));
             ASSERT_TRUE(attendi([&] { return scritture_in_corso(w) == 0; }));
         },
         Risposte{prossimo}},
    };
    for (const bool da_usa : {false, true}) {
        for (const Strada& s : strade) {
            for (const bool si : {false, true}) {
                SCOPED_TRACE(std::string(da_usa ? "after Usa, " : "after a recent-file reopen, ") + s.nome
                             + (si ? ", Yes" : ", No"));
                scrivi(prossimo, otto);
                std::optional<Finestra> w;
                if (da_usa) {
                    profili(Json{{"A", profilo("QX0AA", log, true)}, {"B", profilo("QX0BB", prossimo, false)}});
                    avvia(w, 3);
                    GestioneProfiliDialog g(*w->get());
                    g.usa(QStringLiteral("B"), (*w)->_carica_profili()["B"]);
                } else {
                    profili(Json{{"A", profilo("QX0AA", prossimo, true)}});
                    avvia(w, 8);
                    (*w)->carica_da_storico(log);
                }
                ASSERT_EQ((*w)->qsos_caricati.size(), 3);
                ASSERT_EQ(file_del_prossimo_avvio(profili_path()), prossimo);
                p->clear();
                for (const auto& a : s.prima)
                    p->queue(a);
                p->queue(si);
                s.scrivi(w->get());
                const auto& chiamate = p->calls();
                const auto domanda = std::find_if(chiamate.begin(), chiamate.end(),
                                                  [](const auto& k) { return k.kind == "yes_no_default_no"; });
                ASSERT_NE(domanda, chiamate.end()) << p->kinds().join(u' ').toStdString();
                EXPECT_TRUE(domanda->text.contains(u"Contiene 8 QSO che non sono nel log sullo schermo"))
                    << domanda->text.toStdString();
                EXPECT_FALSE(domanda->text.contains(u"memoria")) << domanda->text.toStdString();
                EXPECT_EQ(leggi(prossimo) == otto, !si);
                (*w)->_pulisci_ricerca();
                p->clear();
                p->queue(false);
                chiudi(w);
            }
        }
    }
}

// "Usa" profile B, a log opened under it, "Usa" profile A, a new contact and a whole save into
// the dedicated folder: the save is B's last log, and since the next start applies A, which
// reopens its own older log, the operator is told where the work is.
TEST_F(Salvataggi, AWholeSaveOfAnotherProfilesLogSaysWhichProfileReopensIt)
{
    const QString log_b = scrivi(home.file(QStringLiteral("radio/b.adi")),
                                 "<EOH>\n<CALL:4>W9BB<QSO_DATE:8>20230101<TIME_ON:4>0800<EOR>\n");
    profili(Json{{"A", profilo("QX0AA", log, true)}, {"B", profilo("QX0BB", log_b, false)}});
    std::optional<Finestra> w;
    avvia(w, 3);
    auto g = std::make_unique<GestioneProfiliDialog>(*w->get());
    g->usa(QStringLiteral("B"), (*w)->_carica_profili()["B"]);
    const QString serata = scrivi(home.file(QStringLiteral("radio/serata.adi")), kTreQso);
    p->clear();
    p->queue(ScriptedPrompts::Answer(serata));
    (*w)->sfoglia_file();
    ASSERT_EQ((*w)->filepath, serata);
    g->usa(QStringLiteral("A"), (*w)->_carica_profili()["A"]);
    g.reset();
    (*w)->_add_al_log({contatto_wsjtx("W1NEW", "1200")});
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "info", "warning"}));
    const QString salvato = home.file(QStringLiteral("radio/ADIF_Output/serata_QSL.adif"));
    EXPECT_EQ(ultimo_log("B"), salvato);
    EXPECT_EQ(ultimo_log("A"), log);
    EXPECT_EQ(p->calls()[2].text,
              "serata_QSL.adif è ora l'ultimo log del profilo B, e lo riapre l'avvio di quel profilo.\n\n"
              "Il prossimo avvio del programma applica il profilo A, che riapre log.adi: per ritrovare questo "
              "log, usa il profilo B o aprilo dai file recenti.");
    EXPECT_FALSE((*w)->_log_modificato);
    chiudi(w);
    EXPECT_TRUE(calls(adif::apri_log(salvato)).contains("W1NEW"));
}

// Ctrl+S of a log of 20,000 contacts writes it here, on the UI thread, under the busy cursor
// from its first record to its last; the cursor comes back once it is written.
TEST_F(Salvataggi, CtrlSOfALargeLogWritesUnderTheBusyCursor)
{
    constexpr int n = 20000;
    QByteArray testo = "<EOH>\n";
    for (int i = 0; i < n; ++i)
        testo += QStringLiteral("<CALL:7>K%1<QSO_DATE:8>20240101<TIME_ON:4>%2<BAND:3>20m<MODE:2>CW<EOR>\n")
                     .arg(i, 6, 10, QChar(u'0'))
                     .arg(i % 1440 / 60 * 100 + i % 60, 4, 10, QChar(u'0'))
                     .toUtf8();
    scrivi(log, testo);
    std::optional<Finestra> w;
    avvia(w, n);
    (*w)->qsos_caricati[7]->set(u"comment", u"evening");
    (*w)->_log_modificato = true;
    std::vector<bool> sotto_il_cursore;
    passo_scrittura = [&sotto_il_cursore] {
        const QCursor* c = QGuiApplication::overrideCursor();
        sotto_il_cursore.push_back(c && c->shape() == Qt::WaitCursor);
    };
    const auto ripristina = qScopeGuard([] { passo_scrittura = {}; });
    p->clear();
    p->queue(OF::Create);
    QTest::keyClick((*w)->entry_search, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
    EXPECT_EQ(sotto_il_cursore, std::vector<bool>(10, true)); // a look every 2,048 records
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE((*w)->_log_modificato);
    EXPECT_EQ(adif::apri_log(copia).size(), n);
}
