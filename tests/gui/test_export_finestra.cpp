// The CSV and Excel commands of the main window, end to end with scripted prompts.

#include "core/orologio.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The tests queue the answers to the dialogs, run an export command on the window, then check
// which prompts came up, their texts and the files left in the home folder. Answers have to be
// queued before the command runs, because the prompts are answered from that queue while the
// command is still executing. Loops over both commands reuse one window and one prompt record, so
// each pass clears the record first. Apart from the first refusal loop, the commands work on the
// three contacts below, of which only K1AA has a band, mode and country.
const QByteArray kLogExport = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:4>K1AA<QSO_DATE:8>20240102<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<COUNTRY:5>Italy<EOR>\n"
                        "<CALL:4>K1BB<QSO_DATE:8>20240103<TIME_ON:4>0900<EOR>\n"
                        "<CALL:4>K1CC<QSO_DATE:8>20240104<TIME_ON:4>1000<EOR>\n";

// The name also serves as the file suffix: "csv" gives manca/uscita.csv and grande.csv in the
// tests below.
struct Comando {
    const char* nome;
    void (LudranoApp::*esegui)(std::optional<QsoList>);
    const char* etichetta; // as the error box names the export
};
const Comando kComandi[] = {{"csv", &LudranoApp::esporta_csv, "CSV"}, {"xlsx", &LudranoApp::esporta_excel, "Excel"}};

class ExportFinestra : public HomeTest {
protected:
    void apri_log() { w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("my log.adi")), kLogExport)); }
    // Default arguments do not apply through a member pointer, so the empty list choice is passed
    // explicitly.
    void esegui(const Comando& c) { (w.get()->*c.esegui)(std::nullopt); }
    QStringList esportati() const
    {
        return QDir(home.path()).entryList({QStringLiteral("*.csv"), QStringLiteral("*.xlsx")}, QDir::Files);
    }
    // Declared before the window, so it is destroyed after it and the scripted prompts outlive the
    // window.
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(ExportFinestra, RefusesWithoutALogOrWithoutColumns)
{
    for (const Comando& c : kComandi) {
        p->clear();
        esegui(c);
        ASSERT_EQ(p->kinds(), QStringList{"warning"}) << c.nome;
        EXPECT_EQ(p->calls()[0].title, "Attenzione");
        EXPECT_EQ(p->calls()[0].text, "Carica prima un file ADIF.");
    }
    apri_log();
    // With a log loaded and every catalogue column switched off, only the column check is left to
    // refuse.
    for (const QString& tag : AspettoReport::tag_catalogo())
        w->aspetto.checkboxes.imposta(tag, false);
    for (const Comando& c : kComandi) {
        p->clear();
        esegui(c);
        ASSERT_EQ(p->kinds(), QStringList{"warning"}) << c.nome;
        EXPECT_EQ(p->calls()[0].title, "Attenzione");
        EXPECT_EQ(p->calls()[0].text, "Seleziona almeno un campo.");
    }
    EXPECT_TRUE(esportati().isEmpty());
}

TEST_F(ExportFinestra, ACancelledDialogEndsSilently)
{
    apri_log();
    for (const Comando& c : kComandi) {
        p->clear();
        p->queue(ScriptedPrompts::Cancel{});
        esegui(c);
        EXPECT_EQ(p->kinds(), QStringList{"save_file"}) << c.nome;
    }
    EXPECT_TRUE(esportati().isEmpty());
}

TEST_F(ExportFinestra, CsvWritesTheQueuedRecordsInTheirOrder)
{
    apri_log();
    // The copy keeps the order from before the export, so the comparison at the end shows that
    // nothing was reordered, added or dropped.
    const QsoList log = w->qsos_caricati;
    const QString path = home.file(QStringLiteral("uscita.csv"));
    p->queue(path);
    // The export queue's records, in tick order.
    w->esporta_csv(QsoList{w->qsos_caricati[2], w->qsos_caricati[0]});

    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[0].title, "Salva CSV");
    EXPECT_EQ(p->calls()[0].text, "my log_log.csv .csv CSV files (*.csv)");
    EXPECT_EQ(p->calls()[1].title, "Successo");
    EXPECT_EQ(p->calls()[1].text, "CSV esportato:\nuscita.csv\n(2 righe)");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    // The size is asserted before the rows are indexed.
    ASSERT_EQ(righe.size(), 4); // two records, the heading and what follows the last CR LF
    // The literal is split after the UTF-8 byte order mark because the D and a of "Data" are hex
    // digits and would be read as part of the \xBF escape.
    EXPECT_TRUE(righe[0].startsWith("\xEF\xBB\xBF" "Data;UTC;Callsign;"));
    // Splitting on LF leaves the CR at the end of each row. 20240104 and 1000 become 04/01/2024
    // and 10:00, and the fields K1CC lacks stay empty or show a dash.
    EXPECT_EQ(righe[1], "04/01/2024;10:00;K1CC;;;;;;;-;-;;\r");
    EXPECT_EQ(righe[2], "02/01/2024;12:00;K1AA;20M;SSB;;;;ITALY;-;-;;EU\r");
    EXPECT_EQ(w->qsos_caricati, log);
    EXPECT_FALSE(w->_log_modificato);
}

TEST_F(ExportFinestra, ExcelWritesTheActiveListAndNamesTheFileByDate)
{
    apri_log();
    // Without a source path the suggested name cannot come from the log, so it takes the date: 15
    // March 2024 gives 20240315.
    w->filepath.clear();
    w->qsos_filtrati = {w->qsos_caricati[1], w->qsos_caricati[2]};
    // Set beforehand to show that an export is not a save: the flag must still be true afterwards.
    w->_log_modificato = true;
    imposta_orologio([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); });
    const QString path = home.file(QStringLiteral("uscita.xlsx"));
    p->queue(path);
    w->esporta_excel();
    // The clock override is not tied to this window, so it is removed before later tests run.
    imposta_orologio({});

    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[0].title, "Salva Excel");
    EXPECT_EQ(p->calls()[0].text, "ADIF_VEK_20240315_log.xlsx .xlsx Excel files (*.xlsx)");
    EXPECT_EQ(p->calls()[1].title, "Successo");
    EXPECT_EQ(p->calls()[1].text, "Excel esportato!\nuscita.xlsx\n3 fogli: Log QSO, Statistiche, DXCC Lavorati");
    EXPECT_TRUE(w->_log_modificato);

    QProcess lettore;
    lettore.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n"
                                                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                                        "print(','.join(wb.sheetnames))\n"
                                                        "print(','.join(str(c.value) for c in wb['Log QSO']['C']))\n"
                                                        "print(wb['Statistiche']['A3'].value, wb['Statistiche']['B3'].value)\n"),
                   path});
    ASSERT_TRUE(lettore.waitForFinished(30000));
    // Column C holds the heading and the two filtered calls. K1AA is absent and the total is 2,
    // not 3.
    EXPECT_EQ(QString::fromUtf8(lettore.readAllStandardOutput()),
              "Log QSO,Statistiche,DXCC Lavorati\nCallsign,K1BB,K1CC\nQSO Totali 2\n")
        << lettore.readAllStandardError().toStdString();
}

TEST_F(ExportFinestra, AWriteFailureIsReported)
{
    apri_log();
    for (const Comando& c : kComandi) {
        p->clear();
        // The folder manca does not exist, so the file cannot be created there.
        p->queue(home.file(QStringLiteral("manca/uscita.") + QString::fromUtf8(c.nome)));
        esegui(c);
        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"})) << c.nome;
        EXPECT_EQ(p->calls()[1].title, "Errore");
        const QString inizio = QStringLiteral("Errore durante l'esportazione %1:\n").arg(QString::fromUtf8(c.etichetta));
        EXPECT_TRUE(p->calls()[1].text.startsWith(inizio)) << p->calls()[1].text.toStdString();
        // Longer than the fixed opening, so some reason must follow it.
        EXPECT_GT(p->calls()[1].text.size(), inizio.size());
    }
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("manca"))));
}

// A large export writes on this thread: the busy cursor and a status text naming the file
// stand for the whole write, and both are gone when the outcome box comes.
TEST_F(ExportFinestra, TheExportsWriteUnderTheBusyCursor)
{
    apri_log();
    std::vector<std::pair<bool, QString>> durante;
    LudranoApp::passo_scrittura_confermata = [&] {
        const QCursor* c = QGuiApplication::overrideCursor();
        durante.emplace_back(c && c->shape() == Qt::WaitCursor, w->lbl_status->text());
    };
    // Declared after the vector the hook writes to, so it clears the hook first, even when an
    // ASSERT returns early.
    const auto ripristina = qScopeGuard([] { LudranoApp::passo_scrittura_confermata = {}; });
    for (const Comando& c : kComandi) {
        SCOPED_TRACE(c.nome);
        durante.clear();
        p->clear();
        const QString nome = QStringLiteral("grande.") + QString::fromLatin1(c.nome);
        p->queue(home.file(nome));
        esegui(c);
        EXPECT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
        // One call per export, and the check protects the indexing below.
        ASSERT_EQ(durante.size(), 1u);
        EXPECT_TRUE(durante[0].first);
        EXPECT_TRUE(durante[0].second.contains(nome)) << durante[0].second.toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(w->lbl_status->text().contains(nome));
        EXPECT_TRUE(QFileInfo::exists(home.file(nome)));
    }
}
