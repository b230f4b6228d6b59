// Imports from the main window: the log, the view, the file it came from and the flag.

#include "database_test.h"
#include "gui/dialogs/import_preview.h"
#include "gui/dialogs/unisci_dialog.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

class ImportFinestra : public HomeTest {
protected:
    QString reale(const char* nome) { return QDir(dati_adif()).filePath(QString::fromLatin1(nome)); }
    // Runs the smart import of a file and answers its preview.
    void importa_smart(const QString& path, bool sostituisci)
    {
        p->queue(path);
        w->importa_adif_intelligente();
        auto* d = w->findChild<AnteprimaImportDialog*>();
        ASSERT_NE(d, nullptr);
        ASSERT_TROVA(QRadioButton, sostituisci_tutto, d, "rb_sostituisci");
        if (sostituisci)
            sostituisci_tutto->setChecked(true);
        premi(*d, "btn_importa");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PromptsScope p;
    Finestra w;
};

const QByteArray kCabrillo = "START-OF-LOG: 3.0\nCALLSIGN: QX0AB\n"
                             "QSO: 14025 CW 2024-03-10 1200 QX0AB 599 001 K1AA 599 002\n"
                             "QSO: 144300 PH 2024-03-10 1305 QX0AB 59 001 K1BB 59 003\nEND-OF-LOG:\n";

} // namespace

TEST_F(ImportFinestra, SmartImportAddsWithoutDuplicatesAndMarksTheLogChanged)
{
    w->_carica_adif_da_path(reale("skcc-logger.adi"));
    const QString file = w->filepath;
    w->_coda_export = {w->qsos_caricati[0]};
    importa_smart(reale("skcc-logger.adi"), false); // the same contacts: nothing to add
    EXPECT_EQ(w->qsos_caricati.size(), 15);
    EXPECT_FALSE(w->_log_modificato);

    importa_smart(reale("N3FJP-AClogAdif.adi"), false);
    // 438 records, of which 7 repeat a contact of the same file (call, band, mode, 2 minutes).
    EXPECT_EQ(w->qsos_caricati.size(), 15 + 431);
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_EQ(w->filepath, file);           // an added import keeps the log's file
    EXPECT_EQ(w->_coda_export.size(), 1);   // and the queue, whose record is still in the log
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    EXPECT_EQ(w->tree->model()->rowCount(), 15 + 431);
}

TEST_F(ImportFinestra, ReplacingTheLogLeavesItWithoutAFile)
{
    w->_carica_adif_da_path(reale("skcc-logger.adi"));
    w->_coda_export = {w->qsos_caricati[0]};
    importa_smart(reale("qrz.adi"), true);
    EXPECT_EQ(w->qsos_caricati.size(), 929); // two repeated contacts skipped
    EXPECT_TRUE(w->filepath.isEmpty());
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_TRUE(w->_log_modificato);
}

// An import that would replace a log with unsaved changes asks first; cancel keeps the log.
TEST_F(ImportFinestra, ReplacingUnsavedChangesAsksFirst)
{
    w->_carica_adif_da_path(reale("skcc-logger.adi"));
    w->_log_modificato = true;
    const QsoList prima = w->qsos_caricati;

    p->clear();
    p->queue(reale("qrz.adi"));
    w->importa_adif_intelligente();
    auto* d = w->findChild<AnteprimaImportDialog*>();
    ASSERT_NE(d, nullptr);
    ASSERT_TROVA(QRadioButton, sostituisci, d, "rb_sostituisci");
    sostituisci->setChecked(true);
    p->queue(ScriptedPrompts::Cancel{});
    premi(*d, "btn_importa");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(p->kinds(), (QStringList{"open_file", "yes_no_cancel"}));
    EXPECT_EQ(p->calls()[1].title, "Aprire un altro file?");
    EXPECT_EQ(w->qsos_caricati, prima);

    p->clear();
    p->queue(scrivi(home.file("contest.cbr"), kCabrillo));
    p->queue(false); // replace
    p->queue(ScriptedPrompts::Cancel{});
    w->importa_cbr();
    ASSERT_EQ(p->kinds(), (QStringList{"open_file", "yes_no_cancel", "yes_no_cancel"}));
    EXPECT_EQ(p->calls()[2].title, "Aprire un altro file?");
    EXPECT_EQ(w->qsos_caricati, prima);
    EXPECT_TRUE(w->filepath.endsWith("skcc-logger.adi"));
}

TEST_F(ImportFinestra, CabrilloNeverBecomesTheLogFile)
{
    w->_carica_adif_da_path(reale("skcc-logger.adi"));
    const QString cbr = scrivi(home.file("contest.cbr"), kCabrillo);
    p->queue(cbr);
    p->queue(true); // add to the log
    w->importa_cbr();
    EXPECT_EQ(w->qsos_caricati.size(), 17);
    EXPECT_TRUE(w->filepath.endsWith("skcc-logger.adi"));
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_TRUE(w->lbl_status->text().contains("contest.cbr"));

    p->clear();
    p->queue(cbr);
    p->queue(false); // replace
    p->queue(false); // the unsaved added contacts: don't save
    w->importa_cbr();
    EXPECT_EQ(w->qsos_caricati.size(), 2);
    EXPECT_TRUE(w->filepath.isEmpty());
}

// Every road that replaces the log leaves it as Open does: no file of its own, no queue and
// no undo step that could bring the replaced log's records back, also when the operator had
// emptied that log first (an empty log is replaced without a question).
TEST_F(ImportFinestra, AReplacedLogStartsCleanAlsoWhenTheOldOneWasEmptied)
{
    const QString cbr = scrivi(home.file("contest.cbr"), kCabrillo);
    const QString db = crea_db(home.file("log4om.db"),
                               {"CREATE TABLE Log (callsign TEXT, qsodate TEXT, band TEXT)",
                                "INSERT INTO Log VALUES ('QA4DB', '2024-03-04T10:00:00', '20M'), "
                                "('QA2DB', '2024-03-02T10:00:00', '40M')"});
    const QString a = scrivi(home.file("a.adi"), "<EOH><CALL:5>QA1MM<QSO_DATE:8>20240301<TIME_ON:4>1000<EOR>");
    const QString b = scrivi(home.file("b.adi"), "<EOH><CALL:5>QA2MM<QSO_DATE:8>20240302<TIME_ON:4>1000<EOR>");
    struct Caso {
        const char* nome;
        std::function<void()> strada;
        QStringList dopo;
    };
    const std::vector<Caso> casi = {
        {"smart import", [&] { importa_smart(a, true); }, {"QA1MM"}},
        {"Cabrillo",
         [&] {
             p->queue(cbr);
             w->importa_cbr();
         },
         {"K1AA", "K1BB"}},
        {"Log4OM database",
         [&] {
             p->queue(db);
             w->importa_log4om();
         },
         {"QA2DB", "QA4DB"}},
        {"merge",
         [&] {
             QTimer::singleShot(0, [&] {
                 auto* d = qobject_cast<UnisciDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(d, nullptr);
                 for (const QString& f : {a, b}) {
                     p->queue(f);
                     d->aggiungi_file();
                 }
                 premi(*d, "btn_unisci_carica");
             });
             w->apri_unisci();
         },
         {"QA1MM", "QA2MM"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        w->_log_modificato = false;
        w->_carica_adif_da_path(scrivi(home.file("tre.adi"), "<EOH><CALL:4>K1XA<QSO_DATE:8>20240101<EOR>"
                                                             "<CALL:4>K1XB<QSO_DATE:8>20240102<EOR>"
                                                             "<CALL:4>K1XC<QSO_DATE:8>20240103<EOR>"));
        w->tree->selectAll();
        p->queue(true);
        w->_elimina_selezione();
        ASSERT_TRUE(w->qsos_caricati.isEmpty());
        c.strada();
        const QsoList importati = w->qsos_caricati;
        EXPECT_EQ(calls(importati), c.dopo);
        EXPECT_TRUE(w->filepath.isEmpty());
        EXPECT_TRUE(w->_undo_stack.isEmpty());
        EXPECT_TRUE(w->_log_modificato);
        p->clear();
        w->_undo_main();
        EXPECT_EQ(p->kinds(), QStringList{"info"});
        EXPECT_EQ(w->qsos_caricati, importati);
    }
}
