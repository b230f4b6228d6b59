// Two evenings on one log: open, edit in the side panel, save into the dedicated folder,
// quit, start again on the same profile. Every evening's edits must reach the file and
// come back on screen, and no file is replaced behind the operator's back.

#include "core/adif.h"
#include "core/griglia.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include <span>

using namespace ludrano;
using namespace ludrano::test;
using Json = nlohmann::ordered_json;
using OF = Prompts::OutputFolder;

namespace {

// An edit typed into the side panel: the first contact with that call, a field, a value.
struct Modifica {
    const char* call;
    const char* campo;
    const char* valore;
};
const Modifica kSerata1[] = {
    {"KG9IV", "rst_sent", "59"},         {"KG9IV", "rst_rcvd", "57"},         {"KG9IV", "qsl_via", "EVE1"},
    {"N9ILW", "name", "Thomas Evening"}, {"N9ILW", "contest_id", "EVE-TEST"},
};
const Modifica kSerata2[] = {{"KC9RYZ", "rst_sent", "44"}};

class DueSerate : public HomeTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("radio"))));
        scrivi(profili(), R"({"Stazione":{"callsign":"QX0AA","default":true,"pref_apri_ultimo_log":true,
                              "omnirig_avvio_auto":false}})");
    }
    QString profili() const { return home.file(QStringLiteral(".adif_vek_profili.json")); }
    QString ultimo_log() const
    {
        const Json j = Json::parse(leggi(profili()).toStdString());
        return QString::fromStdString(j["Stazione"].value("ultimo_log_path", std::string()));
    }
    static bool attendi(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, 30000); }

    // The position in the active list of the first record of `call` (after the open's sort).
    static int posizione(LudranoApp* w, const char* call)
    {
        const QsoList& l = w->_qsos_attivi();
        for (int i = 0; i < l.size(); ++i)
            if (l[i]->get(u"call") == QLatin1String(call))
                return i;
        return -1;
    }
    // Selects that record's grid row, as a click does; false when the log lacks it.
    static bool seleziona(LudranoApp* w, const char* call)
    {
        const int pos = posizione(w, call);
        if (pos < 0)
            return false;
        const int riga = w->modello_griglia()->riga_di(pos);
        w->tree->clearSelection();
        w->tree->selectionModel()->setCurrentIndex(w->modello_griglia()->index(riga, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    static QLineEdit* voce(LudranoApp* w, const QString& campo)
    {
        return w->findChild<QLineEdit*>(QStringLiteral("ep_") + campo);
    }
    // Types the edits into the side panel, one contact at a time, and presses Apply.
    void modifica(LudranoApp* w, std::span<const Modifica> modifiche)
    {
        for (std::size_t i = 0; i < modifiche.size();) {
            const char* call = modifiche[i].call;
            SCOPED_TRACE(call);
            ASSERT_TRUE(seleziona(w, call));
            for (; i < modifiche.size() && qstrcmp(modifiche[i].call, call) == 0; ++i) {
                QLineEdit* e = voce(w, QString::fromLatin1(modifiche[i].campo));
                ASSERT_NE(e, nullptr) << modifiche[i].campo;
                e->setText(QString::fromUtf8(modifiche[i].valore));
            }
            p->clear();
            clic(*w, QStringLiteral("ep_applica"));
            ASSERT_EQ(p->kinds(), QStringList{"info"});
            EXPECT_TRUE(w->_log_modificato);
        }
    }
    // What the side panel shows for the first record of `call`.
    static QString mostrato(LudranoApp* w, const char* call, const QString& campo)
    {
        if (!seleziona(w, call))
            return QStringLiteral("<no record>");
        QLineEdit* e = voce(w, campo);
        return e ? e->text() : QStringLiteral("<no entry>");
    }
    // A window of the program started on this home; it opens the profile's last log.
    void avvia(std::optional<Finestra>& w)
    {
        w.emplace(true);
        ASSERT_TRUE(attendi([&] { return (*w)->profilo_attivo.has_value(); }));
    }
    static void chiudi(std::optional<Finestra>& w)
    {
        ASSERT_TRUE((*w)->close());
        ASSERT_TRUE(attendi([&] { return (*w).get() == nullptr; })); // the window deletes itself
        w.reset();
    }

    AvvioImmediato avvio;
    PromptsScope p;
};

} // namespace

TEST_F(DueSerate, EveryEditOfBothEveningsIsInTheFileAndOnScreenAtTheNextStart)
{
    const QString originale = QDir(dati_adif()).filePath(QStringLiteral("qrz.adi"));
    const QString log = home.file(QStringLiteral("radio/qrz.adi"));
    ASSERT_TRUE(QFile::copy(originale, log));
    const QString salvato = home.file(QStringLiteral("radio/ADIF_Output/qrz_QSL.adif"));
    std::optional<Finestra> w;

    // Evening 1: open, edit two contacts, save into the dedicated folder, quit.
    avvia(w);
    p->queue(log);
    (*w)->sfoglia_file();
    ASSERT_EQ((*w)->qsos_caricati.size(), 931);
    ASSERT_EQ(ultimo_log(), log);
    modifica(w->get(), kSerata1);
    p->clear();
    p->queue(OF::Create);
    (*w)->salva_adif();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
    EXPECT_EQ(p->calls()[1].text, "File ADIF salvato:\nqrz_QSL.adif");
    EXPECT_FALSE((*w)->_log_modificato);
    EXPECT_EQ((*w)->filepath, log); // the log on screen still came from the original
    EXPECT_EQ(ultimo_log(), salvato); // but the next start opens the saved work
    p->clear();
    chiudi(w);
    EXPECT_TRUE(p->kinds().isEmpty()); // nothing unsaved: quitting asks nothing

    // Evening 2: the start reopens the saved copy with evening 1's edits; one more edit,
    // then quit with "save and exit" through the same folder button.
    avvia(w);
    ASSERT_TRUE(attendi([&] { return (*w)->qsos_caricati.size() == 931; }));
    EXPECT_EQ((*w)->filepath, salvato);
    for (const Modifica& m : kSerata1)
        EXPECT_EQ(mostrato(w->get(), m.call, QString::fromLatin1(m.campo)), QString::fromUtf8(m.valore))
                << m.call << " " << m.campo;
    modifica(w->get(), kSerata2);
    p->clear();
    p->queue(true); // Yes = save and exit
    p->queue(OF::Create);
    chiudi(w);
    // Its own file goes back where it came from: no question, no second copy.
    EXPECT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "output_folder", "info"}));
    EXPECT_EQ(p->calls()[2].text, "File ADIF salvato:\nqrz_QSL.adif");
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("radio/ADIF_Output/ADIF_Output"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("radio/ADIF_Output/qrz_QSL_QSL.adif"))));
    EXPECT_EQ(leggi(log), leggi(originale)); // the original is never written

    // On disk: every edit of both evenings, in the one saved file.
    const QsoList su_disco = adif::apri_log(salvato);
    ASSERT_EQ(su_disco.size(), 931);
    auto primo = [&](const char* call) -> QsoPtr {
        for (const QsoPtr& q : su_disco)
            if (q->get(u"call") == QLatin1String(call))
                return q;
        return {};
    };
    for (const auto& serata : {std::span<const Modifica>(kSerata1), std::span<const Modifica>(kSerata2)})
        for (const Modifica& m : serata) {
            const QsoPtr q = primo(m.call);
            ASSERT_TRUE(q) << m.call;
            EXPECT_EQ(q->get(QString::fromLatin1(m.campo)), QString::fromUtf8(m.valore)) << m.call << " " << m.campo;
        }

    // The third start shows them all.
    p->clear();
    avvia(w);
    ASSERT_TRUE(attendi([&] { return (*w)->qsos_caricati.size() == 931; }));
    EXPECT_EQ((*w)->filepath, salvato);
    EXPECT_EQ((*w)->lbl_status->text(), "Caricato: qrz_QSL.adif (931 QSO)");
    for (const auto& serata : {std::span<const Modifica>(kSerata1), std::span<const Modifica>(kSerata2)})
        for (const Modifica& m : serata)
            EXPECT_EQ(mostrato(w->get(), m.call, QString::fromLatin1(m.campo)), QString::fromUtf8(m.valore))
                << m.call << " " << m.campo;
    ASSERT_TRUE(seleziona(w->get(), "N9ILW"));
    const QModelIndex riga = (*w)->tree->selectionModel()->currentIndex();
    EXPECT_EQ(riga.siblingAtColumn(griglia::indice_colonna(u"nome")).data().toString(), "Thomas Evening");
    EXPECT_FALSE((*w)->_log_modificato);
    EXPECT_TRUE(p->kinds().isEmpty());
}

namespace {

const QByteArray kLog = "<EOH>\n"
                        "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>0900<EOR>\n"
                        "<CALL:4>K1BB<QSO_DATE:8>20240102<TIME_ON:4>1000<EOR>\n";
const QByteArray kVecchio = "<EOH>\n<CALL:4>W9OLD<QSO_DATE:8>20230101<TIME_ON:4>0800<EOR>\n";

} // namespace

// A folder button that names an existing file that is not the log's own asks first (here
// the file holds a contact the log lacks, so No is the default); only Yes replaces it, No
// opens the save dialog there, and Cancel writes nothing.
TEST_F(DueSerate, AnExistingFileIsReplacedOnlyAfterAQuestion)
{
    using Cancel = ScriptedPrompts::Cancel;
    const QString log = scrivi(home.file(QStringLiteral("radio/log.adi")), kLog);
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("radio/ADIF_Output"))));
    const QString copia = home.file(QStringLiteral("radio/ADIF_Output/log_QSL.adif"));
    const QString altro = home.file(QStringLiteral("radio/altro.adif"));
    struct Caso {
        const char* nome;
        std::vector<ScriptedPrompts::Answer> risposte;
        QStringList domande;
        bool sostituito;   // the existing copy now holds the log
        bool altro_scritto; // the log went to the other name instead
    };
    const Caso casi[] = {
        {"cancel", {OF::Create, Cancel{}}, {"output_folder", "yes_no_cancel_default_no"}, false, false},
        {"yes", {OF::Create, true}, {"output_folder", "yes_no_cancel_default_no", "info"}, true, false},
        {"no, another name", {OF::Create, false, altro}, {"output_folder", "yes_no_cancel_default_no", "save_file", "info"}, false,
         true},
        {"no, then the dialog is cancelled", {OF::Create, false, Cancel{}},
         {"output_folder", "yes_no_cancel_default_no", "save_file"}, false, false},
        {"an existing folder holding that name", {OF::Choose, home.file(QStringLiteral("radio/ADIF_Output")), Cancel{}},
         {"output_folder", "folder", "yes_no_cancel_default_no"}, false, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(copia, kVecchio);
        QFile::remove(altro);
        Finestra w;
        w->profilo_attivo = QStringLiteral("Stazione");
        w->_carica_adif_da_path(log);
        w->_log_modificato = true;
        p->clear();
        for (const auto& a : c.risposte)
            p->queue(a);
        w->salva_adif();
        ASSERT_EQ(p->kinds(), c.domande);
        EXPECT_EQ(p->calls()[1 + (c.domande[1] == u"folder")].title, "Sostituire il file?");
        EXPECT_EQ(adif::apri_log(copia).size(), c.sostituito ? 2 : 1);
        EXPECT_EQ(QFileInfo::exists(altro), c.altro_scritto);
        const bool scritto = c.sostituito || c.altro_scritto;
        EXPECT_EQ(w->_log_modificato, !scritto);
        EXPECT_EQ(ultimo_log(), c.sostituito ? copia : c.altro_scritto ? altro : log);
        if (c.domande.contains("save_file")) {
            EXPECT_EQ(p->last_default_name, copia); // the dialog opens on the folder chosen
        }
    }
    // A file holding only contacts the log has gets the plain question.
    {
        scrivi(copia, kLog);
        Finestra w;
        w->_carica_adif_da_path(log);
        w->_log_modificato = true;
        p->clear();
        p->queue(OF::Create);
        w->salva_adif();
        EXPECT_EQ(p->calls()[1].text,
                  "Il file log_QSL.adif esiste già in:\n" + QDir::toNativeSeparators(QFileInfo(copia).absolutePath())
                      + "\n\nSostituendolo, ciò che contiene e non è in questo salvataggio va perso.\n\n"
                        "• Sì = sostituiscilo\n• No = scegli un altro nome\n• Annulla = non salvare");
    }
}

// Quitting with "save and exit" stops at the same question; cancelling it keeps the
// program open with its edits and the old file whole.
TEST_F(DueSerate, CancellingTheQuestionWhileQuittingKeepsTheProgramOpen)
{
    const QString log = scrivi(home.file(QStringLiteral("radio/log.adi")), kLog);
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("radio/ADIF_Output"))));
    const QString copia = scrivi(home.file(QStringLiteral("radio/ADIF_Output/log_QSL.adif")), kVecchio);
    Finestra w;
    w->_carica_adif_da_path(log);
    w->_log_modificato = true;
    p->queue(true);
    p->queue(OF::Create);
    p->queue(ScriptedPrompts::Cancel{});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "output_folder", "yes_no_cancel_default_no"}));
    EXPECT_EQ(leggi(copia), kVecchio);
    EXPECT_TRUE(w->_log_modificato);
}

// Which saves count as the log's own file: after a save of the whole log, saving again in
// the same session goes back to it without a question, but not once another log replaced
// it, and never for a save of only part of the log, not even over the file it was read from.
TEST_F(DueSerate, OnlyTheLogsOwnFileSavedWholeIsReplacedWithoutAQuestion)
{
    const QString log = scrivi(home.file(QStringLiteral("radio/log.adi")), kLog);
    const QString copia = home.file(QStringLiteral("radio/ADIF_Output/log_QSL.adif"));
    Finestra w;
    w->_carica_adif_da_path(log);
    for (int volta = 0; volta < 2; ++volta) {
        p->clear();
        p->queue(OF::Create);
        w->salva_adif();
        EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "info"})) << volta;
    }

    // The original opened again: the copy holds work this log does not.
    w->_carica_adif_da_path(log);
    p->clear();
    p->queue(OF::Create);
    w->salva_adif();
    EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no_cancel"}));

    // The copy opened: a filtered save asks before writing part of the log over it, No first.
    w->_carica_adif_da_path(copia);
    ASSERT_EQ(w->qsos_caricati.size(), 2);
    w->qsos_filtrati = {w->qsos_caricati[0]};
    p->clear();
    p->queue(true);
    p->queue(OF::Create);
    p->queue(ScriptedPrompts::Cancel{});
    w->salva_adif();
    EXPECT_EQ(p->kinds(), (QStringList{"yes_no", "output_folder", "yes_no_default_no"}));
    EXPECT_EQ(adif::apri_log(copia).size(), 2);
}

// Where the folder button puts the save: a copy beside a log from anywhere else, and back
// into the same file for a log read from a saved copy, whose name or folder shows it.
TEST_F(DueSerate, ALogReadFromASavedCopySavesBackToIt)
{
    const struct {
        const char* letto;
        const char* scritto;
    } casi[] = {
        {"radio/log.adi", "radio/ADIF_Output/log_QSL.adif"},
        {"radio/ADIF_Output/log_QSL.adif", "radio/ADIF_Output/log_QSL.adif"},
        {"radio/ADIF_Output/serata.adi", "radio/ADIF_Output/serata.adi"},
        {"radio/altro_QSL.adif", "radio/ADIF_Output/altro_QSL.adif"},
    };
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("radio/ADIF_Output"))));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.letto);
        const QString letto = scrivi(home.file(QString::fromLatin1(c.letto)), kLog);
        const QString scritto = home.file(QString::fromLatin1(c.scritto));
        Finestra w;
        w->profilo_attivo = QStringLiteral("Stazione");
        w->_carica_adif_da_path(letto);
        w->qsos_caricati.removeLast(); // a change that shows which file got the save
        w->qsos_filtrati = w->qsos_caricati;
        p->clear();
        p->queue(OF::Create);
        w->salva_adif();
        ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
        EXPECT_EQ(p->calls()[1].text, "File ADIF salvato:\n" + QFileInfo(scritto).fileName());
        EXPECT_EQ(adif::apri_log(scritto).size(), 1);
        EXPECT_EQ(ultimo_log(), scritto);
        if (letto != scritto) {
            EXPECT_EQ(leggi(letto), kLog);
        }
        QFile::remove(scritto);
    }
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("radio/ADIF_Output/ADIF_Output"))));
}
