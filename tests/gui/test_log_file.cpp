// Opening and saving the log from the main window, answered by scripted prompts.

#include "config.h"
#include "core/adif.h"
#include "gui/dialogs/import_file.h"
#include "core/orologio.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStringEncoder>
#include <QTreeView>

#include <random>

using namespace ludrano;
using namespace ludrano::test;

namespace {

using OF = Prompts::OutputFolder;

// n bytes of a fixed pseudo-random sequence.
QByteArray byte_a_caso(qsizetype n)
{
    std::mt19937 gen(84);
    QByteArray out(n, Qt::Uninitialized);
    for (char& b : out)
        b = static_cast<char>(gen() & 0xFF);
    return out;
}

const QByteArray kLogFile = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:4>K1AA<QSO_DATE:8>20240102<TIME_ON:4>1200<EOR>\n"
                        "<CALL:4>K1BB<QSO_DATE:8>20240101<TIME_ON:4>0900<EOR>\n"
                        "<CALL:4>K1CC<QSO_DATE:8>20240102<TIME_ON:4>1200<EOR>\n";

class LogFile : public HomeTest {
protected:
    QString log_path() { return scrivi(home.file(QStringLiteral("my log.adi")), kLogFile); }
    QByteArray leggi(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(LogFile, OpenFillsTheLogAndAFreshView)
{
    p->queue(log_path());
    w->_log_modificato = true; // an empty log: no question
    w->sfoglia_file();
    EXPECT_EQ(p->kinds(), QStringList{"open_file"});
    EXPECT_EQ(p->calls()[0].title, "Seleziona il file Log ADIF");
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K1BB", "K1AA", "K1CC"})); // stable by date and time
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_NE(&w->qsos_filtrati, &w->qsos_caricati);
    EXPECT_EQ(&w->_qsos_attivi(), &w->qsos_filtrati);
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(w->filepath, home.file(QStringLiteral("my log.adi")));
    EXPECT_EQ(w->lbl_status->text(), "Caricato: my log.adi (3 QSO)");
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    EXPECT_EQ(w->tree->model()->rowCount(), 3);
}

TEST_F(LogFile, FailedOpenChangesNothing)
{
    w->_carica_adif_da_path(log_path());
    const QsoList prima = w->qsos_caricati;
    w->_coda_export = {prima[0]};
    const QString bad = scrivi(home.file(QStringLiteral("bad.adi")), "<EOH><CALL:99>K1");
    for (const QString& path : {bad, home.path(), home.file(QStringLiteral("none.adi"))}) {
        p->clear();
        w->_carica_adif_da_path(path);
        ASSERT_EQ(p->kinds(), QStringList{"error"});
        EXPECT_EQ(p->calls()[0].title, "Errore");
        EXPECT_TRUE(p->calls()[0].text.startsWith(u"Errore nel caricamento del file:\n"));
        EXPECT_GT(p->calls()[0].text.size(), 33);
        EXPECT_EQ(w->qsos_caricati, prima);
        EXPECT_EQ(w->filepath, home.file(QStringLiteral("my log.adi")));
        EXPECT_EQ(w->_coda_export.size(), 1);
    }
}

// A file that holds no contact, or is no ADIF text at all (labels printed over it), opened
// with Open or from the recent files after a "don't save": refused with a box that names the
// file, and the log, the view, the grid, the file, the label and the flag stay as they were.
TEST_F(LogFile, AFileWithoutContactsIsRefusedAndTheLogStays)
{
    w->_carica_adif_da_path(log_path());
    w->qsos_filtrati = {w->qsos_caricati[1]};
    w->_aggiorna_tree();
    const QsoList prima = w->qsos_caricati;
    const QString status = w->lbl_status->text();
    const struct {
        const char* nome;
        QByteArray bytes;
        const char* motivo;
    } file[] = {
        {"non_adif.adi", "Dear operator,\nthanks for the contact < 73 >\nsee you <EOR> soon\n", "file_senza_qso"},
        {"vuoto.adi", "", "file_senza_qso"},
        {"solo_header.adi", "<ADIF_VER:5>3.1.4 <PROGRAMID:4>TEST <EOH>\n", "file_senza_qso"},
        {"lettera.adi", "Dear operator,\nthanks for the contact: 73\n", "file_non_adif"},
        // A value of a contact in the clear, as a PDF may hold in a text it does not compress.
        {"etichette.adi", "%PDF-1.4\n1 0 obj\n<< /Length 40 >>\nstream\n(<CALL:6>QA1AAA<EOR>) Tj\nendstream\n",
         "file_non_adif"},
        // A megabyte of bytes holds tag shapes by chance, behind a signature or none.
        {"foto.adi", "\x89PNG\r\n\x1a\n" + byte_a_caso(1 << 20), "file_non_adif"},
        {"dati.adi", byte_a_caso(1 << 20), "file_non_adif"},
    };
    for (const auto& [nome, bytes, motivo] : file) {
        const QString path = scrivi(home.file(QString::fromLatin1(nome)), bytes);
        for (const bool storico : {false, true}) {
            SCOPED_TRACE(std::string(nome) + (storico ? " from the recent files" : " with Open"));
            w->_log_modificato = true;
            p->clear();
            p->queue(false); // don't save
            if (storico)
                w->carica_da_storico(path);
            else
                w->_carica_adif_da_path(path);
            ASSERT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "error"}));
            EXPECT_EQ(p->calls()[1].title, "Errore");
            EXPECT_EQ(p->calls()[1].text, (storico ? "Impossibile aprire il file:\n" : "Errore nel caricamento del file:\n")
                                              + QDir::toNativeSeparators(path) + u'\n' + T(motivo));
            EXPECT_EQ(w->qsos_caricati, prima);
            EXPECT_EQ(w->qsos_filtrati, QsoList{prima[1]});
            EXPECT_EQ(w->tree->model()->rowCount(), 1);
            EXPECT_EQ(w->filepath, home.file(QStringLiteral("my log.adi")));
            EXPECT_EQ(w->lbl_status->text(), status);
            EXPECT_TRUE(w->_log_modificato);
        }
    }
}

TEST_F(LogFile, OpenAsksBeforeDroppingUnsavedChangesAndStartsClean)
{
    w->_carica_adif_da_path(log_path());
    w->_log_modificato = true;
    w->_coda_export = {w->qsos_caricati[0]};
    w->_undo_stack = {duplicati::Passo{w->qsos_caricati, {w->qsos_caricati[1]}}};
    const QsoList prima = w->qsos_caricati;

    p->queue(ScriptedPrompts::Cancel{});
    w->_carica_adif_da_path(log_path());
    EXPECT_EQ(p->kinds(), QStringList{"yes_no_cancel"});
    // The question of an open, not the closing one.
    EXPECT_EQ(p->calls()[0].title, "Aprire un altro file?");
    EXPECT_TRUE(p->calls()[0].text.contains(u"prima di aprire un altro file?"));
    EXPECT_EQ(w->qsos_caricati, prima);
    EXPECT_TRUE(w->_log_modificato);

    p->clear();
    p->queue(false); // don't save
    w->_carica_adif_da_path(log_path());
    EXPECT_NE(w->qsos_caricati, prima);
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_TRUE(w->_undo_stack.isEmpty());
}

TEST_F(LogFile, SaveProposesNamesAndWritesTheActiveList)
{
    // No file open: the dated default name.
    imposta_orologio([] { return QDateTime(QDate(2024, 3, 7), QTime(23, 0)); });
    w->qsos_caricati = {make_qso({{"call", "K1AA"}})};
    p->queue(OF::StandardDialog);
    p->queue(ScriptedPrompts::Cancel{});
    w->salva_adif();
    EXPECT_EQ(p->last_default_name, "ADIF_VEK_20240307.adif");
    imposta_orologio({});

    w->_carica_adif_da_path(log_path());
    w->_log_modificato = true;
    p->clear();
    p->queue(OF::Create);
    w->salva_adif();
    const QString out = home.file(QStringLiteral("ADIF_Output/my log_QSL.adif"));
    EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
    EXPECT_EQ(p->calls()[1].title, "Successo");
    EXPECT_EQ(p->calls()[1].text, "File ADIF salvato:\nmy log_QSL.adif");
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(adif::apri_log(out).size(), 3);
    EXPECT_EQ(w->filepath, home.file(QStringLiteral("my log.adi"))); // saving keeps the log's own file

    // A second save the same day replaces the file without a question.
    w->qsos_caricati.removeLast();
    w->qsos_filtrati = w->qsos_caricati;
    p->clear();
    p->queue(OF::Create);
    w->salva_adif();
    EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
    EXPECT_EQ(adif::apri_log(out).size(), 2);
}

TEST_F(LogFile, SaveOfAFilteredViewAsksAndLeavesTheLogModified)
{
    w->_carica_adif_da_path(log_path());
    w->qsos_filtrati = {w->qsos_caricati[0]};
    w->_log_modificato = true;
    p->queue(false);
    w->salva_adif();
    ASSERT_EQ(p->kinds(), QStringList{"yes_no"});
    EXPECT_EQ(p->calls()[0].title, "Filtro attivo");
    EXPECT_EQ(p->calls()[0].text,
              "È attivo un filtro: verranno salvati solo 1 QSO su 3 totali.\n\nVuoi procedere e salvare solo i QSO "
              "filtrati?\n\n(Per salvare l'intero log, premi 'No' e rimuovi prima il filtro con il pulsante '✕ Reset "
              "filtro')");

    const QString dest = home.file(QStringLiteral("filtered.adif"));
    p->clear();
    p->queue(true);
    p->queue(OF::Choose);
    p->queue(home.path());
    w->salva_adif();
    EXPECT_EQ(p->kinds(), (QStringList{"yes_no", "output_folder", "folder", "info"}));
    EXPECT_EQ(adif::apri_log(home.file(QStringLiteral("my log_QSL.adif"))).size(), 1);
    EXPECT_TRUE(w->_log_modificato); // two contacts are still only in memory
    (void)dest;
}

TEST_F(LogFile, SaveRefusalsAndWriteErrors)
{
    w->salva_adif();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].text, "Nessun file ADIF caricato.");

    w->_carica_adif_da_path(log_path());
    w->_log_modificato = true;
    for (const auto& closing : {ScriptedPrompts::Answer(OF::Closed), ScriptedPrompts::Answer(OF::StandardDialog)}) {
        p->clear();
        p->queue(closing); // closed question, or a cancelled save dialog
        w->salva_adif();
        EXPECT_TRUE(w->_log_modificato);
        EXPECT_FALSE(p->kinds().contains("info"));
    }

    p->clear();
    p->queue(OF::StandardDialog);
    p->queue(home.file(QStringLiteral("no/such/folder/x.adif")));
    w->salva_adif();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "error"}));
    EXPECT_EQ(p->calls()[2].title, "Errore");
    EXPECT_TRUE(p->calls()[2].text.startsWith(u"Errore salvataggio:\n"));
    EXPECT_TRUE(w->_log_modificato);
}

namespace {

// "<NAME:len>value " for each pair, the lengths counted by the program's own writer.
QByteArray campi_adif(std::initializer_list<std::pair<const char*, QString>> campi)
{
    QString out;
    for (const auto& [nome, valore] : campi)
        out += adif::campo(QString::fromLatin1(nome), valore) + u' ';
    return out.toUtf8();
}

QByteArray contatto(const char* call, const char* data, QString altro = {}, const char* nome_altro = "COMMENT")
{
    QByteArray r = campi_adif({{"CALL", QString::fromLatin1(call)}, {"QSO_DATE", QString::fromLatin1(data)},
                               {"TIME_ON", QStringLiteral("1200")}});
    if (!altro.isEmpty())
        r += campi_adif({{nome_altro, altro}});
    return r;
}

QStringList come_campi(const QsoList& l)
{
    QStringList out;
    for (const QsoPtr& q : l)
        out << campi(*q).join(u'|');
    return out;
}

} // namespace

// A value counted by its length is data whatever it holds, a header never gives a contact its
// fields, and a '<' that opens no tag is text: the same records on Open, on the reopen from the
// recent files and in an import.
TEST_F(LogFile, LengthsMarksAndStrayAnglesGiveTheSameContactsOnEveryRoad)
{
    const QByteArray uno = contatto("QA1AAA", "20240101");
    const QByteArray due = contatto("QA2BBB", "20240102");
    const QString c1 = QStringLiteral("call=QA1AAA|qso_date=20240101|time_on=1200");
    const QString c2 = QStringLiteral("call=QA2BBB|qso_date=20240102|time_on=1200");
    struct Caso {
        const char* nome;
        QByteArray testo;
        QStringList attesi;
    };
    const Caso casi[] = {
        {"EOH in the first contact's value",
         contatto("QA1AAA", "20240101", QStringLiteral("tag <EOH> seen")) + "<EOR>\n" + due + "<EOR>\n",
         {c1 + "|comment=tag <EOH> seen", c2}},
        {"eoh in lower case, CRLF",
         contatto("QA1AAA", "20240101", QStringLiteral("tag <eoh> seen")) + "<EOR>\r\n" + due + "<EOR>\r\n",
         {c1 + "|comment=tag <eoh> seen", c2}},
        {"EOH and EOR in a value of many lines",
         contatto("QA1AAA", "20240101", QStringLiteral("line one\r\n<EOH>\r\nline <EOR> three"), "NOTES")
             + "<EOR>\r\n" + due + "<EOR>\r\n",
         {c1 + "|notes=line one\r\n<EOH>\r\nline <EOR> three", c2}},
        {"EOR in a header value, with a USERDEF field",
         "<ADIF_VER:5>3.1.4 <PROGRAMID:7>A<EOR>BC <USERDEF1:3:N>EPC <EOH>\n" + uno + "<EOR>\n" + due + "<EOR>\n",
         {c1, c2}},
        {"'<' between two contacts", "<EOH>\n" + uno + "<EOR> note: a < b\n" + due + "<EOR>\n", {c1, c2}},
        {"'<' between fields", "<EOH>\n" + campi_adif({{"CALL", "QA1AAA"}}) + "a < b " +
                                   campi_adif({{"QSO_DATE", "20240101"}, {"TIME_ON", "1200"}}) + "<EOR>\n" + due + "<EOR>",
         {c1, c2}},
        {"'<' in the preamble", "Log of QA0XX (power < 5 W)\n<ADIF_VER:5>3.1.4\n<EOH>\n" + uno + "<EOR>\n" + due + "<EOR>\n",
         {c1, c2}},
        {"1<2: in the preamble", "Note: 1<2: yes\n<EOH>\n" + uno + "<EOR>\n" + due + "<EOR>\n", {c1, c2}},
        {"'<' after the last EOR, no header", uno + "<EOR>\n" + due + "<EOR>\n73 <3\n", {c1, c2}},
        // A header length that runs past the only <EOH> into the first contact: the mark ends
        // the header there, whether the text or a header field starts the file.
        {"a text header's length past its EOH", "hdr <PROGRAMID:40>X\n<EOH>\n" + uno + "<EOR>\n" + due + "<EOR>\n",
         {c1, c2}},
        {"a tag header's length past its EOH",
         "<ADIF_VER:5>3.1.4 <PROGRAMID:40>X\n<EOH>\n" + uno + "<EOR>\n" + due + "<EOR>\n", {c1, c2}},
    };
    for (const Caso& c : casi) {
        const QString path = scrivi(home.file(QStringLiteral("prova.adi")), c.testo);
        SCOPED_TRACE(c.nome);
        p->clear();
        w->_carica_adif_da_path(path);
        EXPECT_EQ(p->kinds(), QStringList{}) << (p->calls().empty() ? "" : p->calls()[0].text.toStdString());
        EXPECT_EQ(come_campi(w->qsos_caricati), c.attesi) << "Open";
        EXPECT_EQ(w->lbl_status->text(), QStringLiteral("Caricato: prova.adi (%1 QSO)").arg(c.attesi.size()));

        w->qsos_caricati.clear();
        p->clear();
        w->carica_da_storico(path);
        EXPECT_EQ(p->kinds(), QStringList{});
        EXPECT_EQ(come_campi(w->qsos_caricati), c.attesi) << "recent files";

        p->clear();
        p->queue(path);
        const auto letto = importazione::chiedi_file_adif(nullptr);
        ASSERT_TRUE(letto);
        EXPECT_EQ(come_campi(letto->records), c.attesi) << "import";
    }
}

// A log written as UTF-16 (a Windows editor's "Unicode"), in either byte order, with its BOM
// or without, reads as its UTF-8 twin on Open, on the reopen from the recent files and in the
// import (its preview's program too), lengths counted in characters: one for a character
// beyond the 16-bit range as well.
TEST_F(LogFile, AUtf16LogReadsAsItsUtf8TwinOnEveryRoad)
{
    const QString testo = QStringLiteral("Log of QA0XX\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:4>TEST <EOH>\r\n")
                          + QString::fromUtf8(contatto("QA1AAA", "20240101", QStringLiteral("José \U0001F600 73")))
                          + QStringLiteral("<EOR>\r\n") + QString::fromUtf8(contatto("QA2BBB", "20240102"))
                          + QStringLiteral("<EOR>\r\n");
    const QStringList attesi = {QStringLiteral("call=QA1AAA|qso_date=20240101|time_on=1200|comment=José \U0001F600 73"),
                                QStringLiteral("call=QA2BBB|qso_date=20240102|time_on=1200")};
    for (const auto ordine : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        for (const bool bom : {true, false}) {
            SCOPED_TRACE(std::string(ordine == QStringConverter::Utf16LE ? "LE" : "BE") + (bom ? " with BOM" : ""));
            QStringEncoder codifica(ordine, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QString path = scrivi(home.file(QStringLiteral("unicode.adi")), codifica.encode(testo));
            p->clear();
            w->_carica_adif_da_path(path);
            EXPECT_EQ(p->kinds(), QStringList{}) << (p->calls().empty() ? "" : p->calls()[0].text.toStdString());
            EXPECT_EQ(come_campi(w->qsos_caricati), attesi) << "Open";

            w->qsos_caricati.clear();
            p->clear();
            w->carica_da_storico(path);
            EXPECT_EQ(p->kinds(), QStringList{});
            EXPECT_EQ(come_campi(w->qsos_caricati), attesi) << "recent files";

            p->clear();
            p->queue(path);
            const auto letto = importazione::chiedi_file_adif(nullptr);
            ASSERT_TRUE(letto);
            EXPECT_EQ(come_campi(letto->records), attesi) << "import";
            EXPECT_EQ(importazione::calcola_anteprima(letto->records, letto->inizio).origine, "TEST");
        }
    }
}

// Where the damage is real, Open refuses the file and names the file's own line, also when the
// file has no header end; the tolerant roads still read each contact whole, the marks inside
// a counted value included.
TEST_F(LogFile, DamagedFilesNameTheirLineAndKeepCountedValuesWhole)
{
    const QByteArray due = contatto("QA2BBB", "20240102");
    const QByteArray corpo = contatto("QA1AAA", "20240101", QStringLiteral("a < b <EOR> c")) + "<EOR>\n" + due
                             + "<EOR>\n<MODE:3 SSB\n";
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "with a header" : "without a header");
        const QString path = scrivi(home.file(QStringLiteral("rotto.adi")), (header ? "<EOH>\n" : "") + corpo);
        p->clear();
        w->_carica_adif_da_path(path);
        ASSERT_EQ(p->kinds(), QStringList{"error"});
        EXPECT_EQ(p->calls()[0].text, QStringLiteral("Errore nel caricamento del file:\n%1\nADIF non valido (riga %2): "
                                                     "tag <MODE> not closed by '>'")
                                          .arg(QDir::toNativeSeparators(path))
                                          .arg(header ? 4 : 3));
        const QStringList attesi = {"call=QA1AAA|qso_date=20240101|time_on=1200|comment=a < b <EOR> c",
                                    "call=QA2BBB|qso_date=20240102|time_on=1200"};
        p->clear();
        w->carica_da_storico(path);
        EXPECT_EQ(come_campi(w->qsos_caricati), attesi) << "recent files";
        p->queue(path);
        const auto letto = importazione::chiedi_file_adif(nullptr);
        ASSERT_TRUE(letto);
        EXPECT_EQ(come_campi(letto->records), attesi) << "import";
    }
}
