// Contacts that WSJT-X logs while an export, a print or its questions are up: each writes
// exactly the records that were picked, or the view the operator chose as it is at the last
// confirmation, and its texts count what it wrote. Real "QSO Logged" datagrams on loopback,
// with auto-add.

#include "ascolto_wsjtx.h"
#include "core/griglia.h"
#include "core/lettori_log.h"
#include "datagrammi_wsjtx.h"
#include "gui/dialogs/anno_pdf.h"
#include "gui/dialogs/esporta_cabrillo.h"
#include "gui/dialogs/genera_pdf.h"
#include "gui/dialogs/log_editor.h"
#include "gui/qso_table_model.h"
#include "lettore_pdf.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <utility>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Scripted answers; a datagram may arrive while the save dialog is up, as a real one does.
class SalvaConArrivo : public ScriptedPrompts {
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

// The callsigns of a CSV file, in its order (the third column).
QStringList calls_csv(const QString& path)
{
    QStringList out;
    const QList<QByteArray> righe = leggi(path).split('\n');
    for (qsizetype i = 1; i < righe.size(); ++i)
        if (const QList<QByteArray> campi = righe[i].split(';'); campi.size() > 2)
            out << QString::fromUtf8(campi[2]);
    return out;
}
// The callsigns of the contacts sheet of a workbook, in its order.
QStringList calls_excel(const QString& path)
{
    QProcess lettore;
    lettore.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n"
                                                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                                        "print(','.join(str(c.value) for c in wb['Log QSO']['C'][1:]))\n"),
                   path});
    EXPECT_TRUE(lettore.waitForFinished(30000));
    EXPECT_EQ(lettore.exitCode(), 0) << lettore.readAllStandardError().toStdString();
    return QString::fromUtf8(lettore.readAllStandardOutput()).trimmed().split(u',');
}

constexpr quint64 k20230224 = 2460000; // Julian day numbers as WSJT-X sends them
constexpr quint64 k20240601 = 2460463;

class ExportSotto : public HomeTest {
protected:
    ExportSotto() : p(std::make_shared<SalvaConArrivo>()) { set_prompts(p); }
    ~ExportSotto() override
    {
        platform::imposta_opener({});
        set_prompts(nullptr);
    }

    void SetUp() override
    {
        platform::imposta_opener([](const QString&) { return true; });
        w->entry_owner->setText(QStringLiteral("IK1ABC"));
        w->pdf_poll_ms = 5;
        w->pdf_chiusura_ms = 5;
        apri_log();
        porta = porta_udp_libera();
        ASSERT_TRUE(ascolta_wsjtx(*w.get(), porta));
        p->clear();
    }
    // Three contacts of three years, in place of the log on screen.
    void apri_log()
    {
        w->_log_modificato = false;
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("tre.adi")),
                                       "<EOH>\n"
                                       "<CALL:4>K0AA<QSO_DATE:8>20190101<TIME_ON:4>1200<BAND:3>40m<MODE:2>CW<EOR>\n"
                                       "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n"
                                       "<CALL:4>K2AA<QSO_DATE:8>20250101<TIME_ON:4>1200<BAND:3>15m<MODE:3>SSB<EOR>\n"));
        ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K1AA", "K2AA"}));
        p->clear();
    }
    QsoPtr record(const char* call)
    {
        for (const QsoPtr& q : w->qsos_caricati)
            if (q->get(u"call") == QLatin1String(call))
                return q;
        return {};
    }

    // A "QSO Logged" datagram (FT8 on 20m unless another frequency is given); returns once
    // auto-add put it in the log.
    void datagramma(const QByteArray& call, quint64 giorno = k20230224, quint64 hz = 14074000)
    {
        const qsizetype prima = w->qsos_caricati.size();
        QsoLoggedWsjtx m;
        m.call = call;
        m.jd_on = m.jd_off = giorno;
        m.hz = hz;
        ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->qsos_caricati.size() == prima + 1; }, 30000));
    }
    // The next save dialog lets this datagram arrive while it is up.
    void sotto_il_salvataggio(const QByteArray& call, quint64 giorno = k20230224, quint64 hz = 14074000)
    {
        p->durante = [=, this] { datagramma(call, giorno, hz); };
    }

    // The text of every page of a PDF.
    static QString testo_tutto(const QString& pdf)
    {
        QString tutto;
        for (int i = 1, n = info_pdf(pdf, "Pages").toInt(); i <= n; ++i)
            tutto += testo_pdf(pdf, i);
        return tutto;
    }
    QStringList vista() { return calls(w->_qsos_attivi()); }

    std::shared_ptr<SalvaConArrivo> p;
    Finestra w;
    quint16 porta = 0;
};

} // namespace

// "Export selection" of one queued contact, to CSV and to Excel: a contact logged under the
// save dialog stays out of the file, the outcome counts the one row, the queue is spent, and
// the grid shows the whole log with the new contact.
TEST_F(ExportSotto, TheSelectionExportWritesExactlyWhatWasPicked)
{
    struct Caso {
        const char* voce;
        const char* file;
        QStringList (*leggi_calls)(const QString&);
        const char* esito;
    };
    const Caso casi[] = {
        {"esporta_csv", "sel.csv", &calls_csv, "CSV esportato:\nsel.csv\n(1 righe)"},
        {"esporta_excel", "sel.xlsx", &calls_excel,
         "Excel esportato!\nsel.xlsx\n3 fogli: Log QSO, Statistiche, DXCC Lavorati"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        apri_log();
        w->_toggle_coda_export(record("K1AA"));
        const QString path = home.file(QString::fromLatin1(c.file));
        p->queue(path);
        sotto_il_salvataggio("w1aw");
        const std::unique_ptr<QMenu> menu(w->_crea_menu_esporta(w->_coda_export));
        ASSERT_TROVA(QAction, voce, menu.get(), QString::fromLatin1(c.voce));
        EXPECT_TRUE(voce->text().endsWith(u"(1 QSO)"));
        voce->trigger();

        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
        EXPECT_EQ(p->calls()[1].text, QString::fromUtf8(c.esito));
        EXPECT_EQ(c.leggi_calls(path), QStringList{"K1AA"});
        EXPECT_TRUE(w->_coda_export.isEmpty());
        EXPECT_EQ(vista(), (QStringList{"K0AA", "W1AW", "K1AA", "K2AA"}));
    }
}

// A quick filter (Ctrl+click on K1AA's band) in force: the CSV holds the log's 20 m contacts
// as they are once the file is confirmed, the one logged under the dialog when it is on 20 m,
// and never the whole log.
TEST_F(ExportSotto, AQuickFilteredCsvWritesTheFilterOverTheLogAsItIsAtTheSave)
{
    struct Caso {
        const char* nome;
        quint64 hz;
        QStringList righe;
    };
    const Caso casi[] = {
        {"20 m contact", 14074000, {"W1AW", "K1AA"}},
        {"40 m contact", 7074000, {"K1AA"}},
    };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri_log();
        const int riga = w->modello_griglia()->riga_di(static_cast<int>(w->_qsos_attivi().indexOf(record("K1AA"))));
        const QRect cella =
            w->tree->visualRect(w->modello_griglia()->index(riga, griglia::indice_colonna(QStringLiteral("banda"))));
        QTest::mouseClick(w->tree->viewport(), Qt::LeftButton, Qt::ControlModifier, cella.center());
        ASSERT_EQ(vista(), QStringList{"K1AA"});

        const QString path = home.file(QStringLiteral("banda.csv"));
        p->queue(path);
        sotto_il_salvataggio("w1aw", k20230224, c.hz);
        w->esporta_csv();
        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
        EXPECT_EQ(calls_csv(path), c.righe);
        EXPECT_EQ(p->calls()[1].text, QStringLiteral("CSV esportato:\nbanda.csv\n(%1 righe)").arg(c.righe.size()));
    }
}

// The HTML page of the whole log holds the contact logged under its save dialog, and says so.
TEST_F(ExportSotto, TheHtmlPageHoldsTheContactLoggedUnderItsSaveDialog)
{
    const QString path = home.file(QStringLiteral("log.html"));
    p->queue(path);
    sotto_il_salvataggio("w1aw");
    w->esporta_html();
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[1].text, "HTML esportato:\nlog.html\n4 QSO");
    const QString pagina = QString::fromUtf8(leggi(path));
    EXPECT_TRUE(pagina.contains(u"4 QSO totali"));
    for (const char* call : {"K0AA", "W1AW", "K1AA", "K2AA"})
        EXPECT_TRUE(pagina.contains(QString::fromLatin1(call))) << call;
}

// The Cabrillo window, from the Export menu and from the log editor (no row selected): it
// writes the log as it is at the click that writes, with the contacts logged while it was open
// and under its save dialog, and counts them.
TEST_F(ExportSotto, TheCabrilloWindowWritesTheLogAsItIsWhenItWrites)
{
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "log editor" : "Export menu");
        apri_log();
        QPointer<LogEditor> ed;
        QPointer<EsportaCabrilloDialog> d;
        if (editor) {
            ed = w->apri_preview();
            ASSERT_NE(ed, nullptr);
            ed->tabella()->clearSelection();
            ed->esporta_cabrillo();
            d = ed->findChild<EsportaCabrilloDialog*>();
        } else {
            w->esporta_cabrillo_standalone();
            d = qobject_cast<EsportaCabrilloDialog*>(w->_cabrillo_win.data());
        }
        ASSERT_NE(d, nullptr);
        datagramma("w1aw");
        datagramma("w2aw");
        const QString path = home.file(QStringLiteral("contest.cbr"));
        p->queue(path);
        sotto_il_salvataggio("w3aw");
        d->genera_cbr();

        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
        EXPECT_EQ(p->calls()[1].text,
                  editor ? "6 QSO in Cabrillo:\ncontest.cbr" : "6 QSO esportati in Cabrillo:\ncontest.cbr");
        QStringList scritti = calls(lettori::leggi_cabrillo(path));
        scritti.sort();
        EXPECT_EQ(scritti, (QStringList{"K0AA", "K1AA", "K2AA", "W1AW", "W2AW", "W3AW"}));
        if (ed)
            ed->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The PDF logbook with a contact logged under its year question or under its save dialog: the
// question's counts follow the log, the file prints the log (or the year chosen) as it is once
// the file is confirmed, and the cover speaks of a filter only for a year.
TEST_F(ExportSotto, ThePdfLogbookPrintsTheLogAsItIsAtTheLastClick)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    struct Caso {
        const char* nome;
        bool sotto_l_anno; // else under the save dialog
        const char* anno;  // null: print everything
        quint64 giorno;
        QStringList stampati;
        const char* filtro; // the cover's note after the file name; null: none
    };
    const Caso casi[] = {
        {"under the year question, everything", true, nullptr, k20230224, {"K0AA", "W1AW", "K1AA", "K2AA"}, nullptr},
        {"under the save dialog, everything", false, nullptr, k20230224, {"K0AA", "W1AW", "K1AA", "K2AA"}, nullptr},
        {"under the save dialog, one year", false, "2024", k20240601, {"K1AA", "W1AW"}, " [Filtro: 2/4 QSO]"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri_log();
        const QString pdf = home.file(QStringLiteral("registro.pdf"));
        p->queue(pdf);
        p->queue(false); // do not open it
        if (!c.sotto_l_anno)
            sotto_il_salvataggio("w1aw", c.giorno);
        QString tutto_alla_scelta;
        auto* attesa = new QTimer(w.get());
        attesa->setInterval(5);
        QObject::connect(attesa, &QTimer::timeout, attesa, [&, attesa] {
            auto* d = qobject_cast<AnnoPdfDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            attesa->stop();
            attesa->deleteLater();
            if (c.sotto_l_anno)
                datagramma("w1aw", c.giorno);
            tutto_alla_scelta = trova<QPushButton>(*d, QStringLiteral("tutto"))->text();
            if (c.anno) {
                trova<QComboBox>(*d, QStringLiteral("anni"))->setCurrentText(QString::fromLatin1(c.anno));
                clic(*d, QStringLiteral("solo_anno"));
            } else {
                clic(*d, QStringLiteral("tutto"));
            }
        });
        attesa->start();
        w->processa_e_salva();
        ASSERT_NE(w->_genera_pdf_dlg, nullptr);
        premi(*w->_genera_pdf_dlg, QStringLiteral("genera"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->pdf_in_corso(); }, 60000));
        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "yes_no"}));
        EXPECT_EQ(tutto_alla_scelta, c.sotto_l_anno ? "📄 Stampa tutto (4 QSO)" : "📄 Stampa tutto (3 QSO)");

        const QString testo = testo_tutto(pdf);
        if (c.filtro)
            EXPECT_TRUE(testo.contains(QStringLiteral("File sorgente: tre.adi") + QString::fromUtf8(c.filtro))) << testo.toStdString();
        else
            EXPECT_TRUE(testo.contains(u"File sorgente: tre.adi") && !testo.contains(u"[Filtro")) << testo.toStdString();
        for (const char* call : {"K0AA", "W1AW", "K1AA", "K2AA"})
            EXPECT_EQ(testo.contains(QString::fromLatin1(call)), c.stampati.contains(QString::fromLatin1(call))) << call;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->_progress_dlg; }, 30000));
    }
}
