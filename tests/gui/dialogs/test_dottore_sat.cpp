// The satellite-contact checker: rules, cards, apply by identity and the export.

#include "core/adif.h"
#include "gui/dialogs/dottore_sat.h"
#include "gui/widgets/elenco_schede.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include "config.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <mutex>

using namespace ludrano;
using namespace ludrano::test;

namespace {

struct Atteso {
    const char* campo;
    const char* proposto; // nullptr: manual
    bool sicuro;
};

DottoreSatDialog* aperto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<DottoreSatDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The card of listed contact i, scrolled into sight; null when there is no list.
QWidget* scheda_dottore(DottoreSatDialog* d, int i)
{
    if (!d->elenco())
        return nullptr;
    d->elenco()->mostra(i);
    return d->elenco()->scheda(i);
}

// The text of the named label, or a note that there is none (the test then fails on it).
QString testo_di(QWidget* w, const char* nome)
{
    const QLabel* l = w ? w->findChild<QLabel*>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QStringLiteral("(no label %1)").arg(QLatin1String(nome));
}

QList<QCheckBox*> caselle_dottore(DottoreSatDialog* d, int i)
{
    QWidget* s = scheda_dottore(d, i);
    return s ? s->findChildren<QCheckBox*>() : QList<QCheckBox*>{};
}

// Resident memory of this process in MB.
// Under the sanitizers freed blocks wait in a quarantine (up to 256 MB) before they are
// reused, so the resident size grows by that much more.
constexpr double kQuarantenaMb = kLentezzaBuild > 1 ? 256 : 0;

double memoria_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campi = f.readAll().split(' ');
    return campi.size() > 1 ? campi[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

class Dottore : public HomeTest {
protected:
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST(DottoreSatRules, EachContactGetsTheProblemsOfItsRules)
{
    struct Caso {
        std::initializer_list<std::pair<QString, QString>> campi;
        std::vector<Atteso> attesi;
    };
    const Caso casi[] = {
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "13cm"}}, {}},
        {{{"sat_name", "qo100"}, {"freq", "2400.0"}},
         {{"prop_mode", "SAT", true}, {"sat_name", "QO-100", true}, {"band", "13CM", true}}},
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"}, {"freq", "10500"}}, {{"band", nullptr, false}}},
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}}, {{"band", "13CM", false}}},
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "2m"}, {"freq", "abc"}}, {{"band", "13CM", false}}},
        {{{"sat_name", "ES-HAIL-2"}, {"prop_mode", "SAT"}}, {}},
        {{{"prop_mode", "sat"}}, {{"sat_name", nullptr, false}}},
        {{{"sat_name", "RS-44"}, {"prop_mode", "SAT"}, {"band", "70cm"}}, {}},
        {{{"sat_name", "AO-91"}, {"prop_mode", "ES"}}, {{"prop_mode", "SAT", true}}},
    };
    for (const Caso& c : casi) {
        const QList<ProblemaSat> p = _analizza_qso_sat(Qso(c.campi));
        ASSERT_EQ(p.size(), qsizetype(c.attesi.size())) << Qso(c.campi).get(u"sat_name").toStdString();
        for (size_t i = 0; i < c.attesi.size(); ++i) {
            EXPECT_EQ(p[i].campo, c.attesi[i].campo);
            EXPECT_EQ(p[i].valore_proposto.has_value(), c.attesi[i].proposto != nullptr);
            if (c.attesi[i].proposto) {
                EXPECT_EQ(*p[i].valore_proposto, c.attesi[i].proposto);
            }
            EXPECT_EQ(p[i].sicuro, c.attesi[i].sicuro);
        }
    }
    const auto p = _analizza_qso_sat(Qso{{"sat_name", "qo100"}, {"freq", "2400.0"}});
    EXPECT_EQ(p[0].testo, "PROP_MODE manca o errato (attuale: '(vuoto)'). LoTW richiede PROP_MODE=SAT quando è "
                          "presente SAT_NAME.");
    EXPECT_EQ(p[2].testo, "Banda '(vuota)' non coerente con la frequenza TX (2400.0 MHz, banda 13cm). LoTW richiede "
                          "BAND=13CM per QO-100.");
    EXPECT_EQ(p[2].valore_attuale, "(vuoto)");
    const auto giu = _analizza_qso_sat(Qso{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"}, {"freq", "10489.55"}});
    EXPECT_TRUE(giu[0].testo.startsWith("Frequenza 10489.55 MHz e banda '3CM' sembrano riferirsi al downlink (RX, 3cm)."));
}

TEST_F(Dottore, CleanLogShowsOnlyTheCountAndEmptyLogRefuses)
{
    EXPECT_FALSE(w->apri_dottore_sat());
    EXPECT_EQ(p->calls().back().text, "Carica prima un file ADIF.");
    for (int i = 0; i < 4; ++i)
        w->qsos_caricati.append(make_qso({{"call", "K1AA"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "13cm"}}));
    w->qsos_caricati.append(make_qso({{"call", "K1AB"}, {"band", "20m"}}));
    ASSERT_TRUE(w->apri_dottore_sat());
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "🛰️ Dazerod UDO — Compatibilità LoTW");
    EXPECT_EQ(testo_di(d, "lbl_esito"), "Analizzati 4 QSO satellite — nessun problema rilevato. ✅");
    EXPECT_FALSE(d->findChild<QWidget*>("btn_applica"));
    clic(*d, "btn_chiudi");
    QTRY_VERIFY_WITH_TIMEOUT(!aperto(), 30000);
}

TEST_F(Dottore, ApplyWritesTickedAndTypedValuesIntoTheSameRecords)
{
    const QsoPtr a = make_qso({{"call", "k1aa"}, {"qso_date", "20240102"}, {"sat_name", "qo100"}, {"freq", "2400.0"}});
    const QsoPtr b = make_qso({{"call", "K1AB"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"}, {"freq", "10500"}});
    const QsoPtr c = make_qso({{"call", "K1AC"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}});
    w->qsos_caricati = {make_qso({{"call", "X"}}), a, b, c};
    w->_log_modificato = false;
    ASSERT_TRUE(w->apri_dottore_sat());
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->voci().size(), 3);
    EXPECT_TRUE(testo_di(d, "lbl_esito").startsWith("Trovati 3 QSO con possibili problemi su 3 QSO satellite totali."));
    EXPECT_TRUE(d->findChild<QWidget*>("btn_esporta"));
    const auto titoli = d->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(titoli.begin(), titoli.end(), [](QLabel* l) {
        return l->text() == "QSO #2 — K1AA  02/01/2024  —  SAT: qo100";
    }));
    // The unsafe band proposal comes unticked; the downlink case has an entry.
    ASSERT_EQ(caselle_dottore(d, 2).size(), 1);
    EXPECT_FALSE(caselle_dottore(d, 2)[0]->isChecked());
    ASSERT_EQ(caselle_dottore(d, 0).size(), 3);
    EXPECT_TRUE(caselle_dottore(d, 0)[2]->isChecked());
    QWidget* seconda = scheda_dottore(d, 1);
    ASSERT_TRUE(seconda);
    QLineEdit* e = seconda->findChild<QLineEdit*>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->placeholderText(), "inserisci il valore corretto");
    QTest::keyClicks(e, "13cm");

    // The log is re-sorted meanwhile: fixes follow the records, not the positions.
    std::reverse(w->qsos_caricati.begin(), w->qsos_caricati.end());
    clic(*d, "btn_applica");
    EXPECT_EQ(a->get(u"prop_mode"), "SAT");
    EXPECT_EQ(a->get(u"sat_name"), "QO-100");
    EXPECT_EQ(a->get(u"band"), "13CM");
    EXPECT_EQ(b->get(u"band"), "13cm");
    EXPECT_EQ(c->get(u"band"), "");
    EXPECT_TRUE(w->_log_modificato);
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Dazerod UDO");
    EXPECT_EQ(p->calls()[0].text, "3 correzioni automatiche applicate, 1 valori inseriti manualmente.\n"
                                  "Ricorda di salvare il file ADIF per renderle definitive.");
    QTRY_VERIFY_WITH_TIMEOUT(!aperto(), 30000);
}

TEST_F(Dottore, ExportWritesTheUnresolvedContactsAndStaysOpen)
{
    const QsoPtr a = make_qso({{"call", "K1AA"}, {"prop_mode", "SAT"}});
    const QsoPtr b = make_qso({{"call", "K1AB"}, {"sat_name", "qo-100"}, {"prop_mode", "SAT"}, {"band", "13cm"}});
    w->qsos_caricati = {a, b};
    ASSERT_TRUE(w->apri_dottore_sat());
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(home.file("fuori.adif").toUtf8().constData());
    clic(*d, "btn_esporta");
    EXPECT_EQ(p->last_default_name, "dottore_sat_da_correggere.adif");
    ASSERT_EQ(p->kinds().last(), "info");
    EXPECT_EQ(p->calls().back().text, "Esportati 1 QSO non risolti in:\n" + home.file("fuori.adif"));
    QFile f(home.file("fuori.adif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    EXPECT_TRUE(testo.contains("<CALL:4>K1AA")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("K1AB"));
    EXPECT_TRUE(aperto());

    // Nothing ticked and nothing typed: Apply closes without a word.
    p->clear();
    ASSERT_EQ(caselle_dottore(d, 1).size(), 1);
    QTest::mouseClick(caselle_dottore(d, 1)[0], Qt::LeftButton);
    clic(*d, "btn_applica");
    EXPECT_TRUE(p->calls().empty());
    EXPECT_EQ(b->get(u"sat_name"), "qo-100");
    QTRY_VERIFY_WITH_TIMEOUT(!aperto(), 30000);
}

namespace {

// The worker of a large log's analysis, held at the start until the test opens the latch.
class AnalisiTrattenuta {
public:
    AnalisiTrattenuta()
    {
        AnalisiDottoreSat::prima_dell_analisi = [this] {
            std::unique_lock<std::mutex> l(m_mutex);
            m_in_attesa = true;
            m_cv.wait(l, [this] { return m_aperta; });
        };
    }
    ~AnalisiTrattenuta()
    {
        apri();
        // The worker ends (its result dropped or delivered) before the next case.
        QThreadPool::globalInstance()->waitForDone(60000);
        AnalisiDottoreSat::prima_dell_analisi = nullptr;
    }
    bool in_attesa()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_in_attesa;
    }
    void apri()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_aperta = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_in_attesa = false;
    bool m_aperta = false;
};

void log_qo100_senza_prop_mode(LudranoApp* w, int n)
{
    // QO-100 contacts written without PROP_MODE: every one of them is listed.
    for (int i = 0; i < n; ++i)
        w->qsos_caricati.append(make_qso({{"call", QStringLiteral("IK%1AA").arg(i)},
                                          {"qso_date", "20240102"},
                                          {"sat_name", "QO-100"},
                                          {"band", "13cm"},
                                          {"freq", QStringLiteral("2400.%1").arg(100 + i % 400)}}));
}

} // namespace

TEST_F(Dottore, TenThousandListedContactsAreAnalysedWhileTheWindowStaysLiveAndKeepTheirTicks)
{
    log_qo100_senza_prop_mode(w.get(), 10000);
    const double memoria_prima = memoria_mb();
    {
        AnalisiTrattenuta analisi;
        ASSERT_TRUE(w->apri_dottore_sat());
        ASSERT_TRUE(QTest::qWaitFor([&] { return analisi.in_attesa(); }, 30000));
        // While the worker is held: the busy sign is up, a click on the main window is
        // handled, and a record of the log can be edited (the worker reads copies).
        EXPECT_EQ(w->lbl_status->text(), T("sat_analisi_in_corso"));
        bool cliccato = false;
        QPushButton prova(w.get());
        QObject::connect(&prova, &QPushButton::clicked, [&] { cliccato = true; });
        prova.show();
        QTest::mouseClick(&prova, Qt::LeftButton);
        EXPECT_TRUE(cliccato);
        w->qsos_caricati[0]->set(u"prop_mode", u"SAT");
        EXPECT_FALSE(aperto());
        EXPECT_TRUE(w->apri_dottore_sat()); // a second request joins the analysis under way
        analisi.apri();
        QTRY_VERIFY_WITH_TIMEOUT(aperto(), 30000);
    }
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    EXPECT_NE(w->lbl_status->text(), T("sat_analisi_in_corso"));
    // The contact fixed meanwhile is not listed: the log was analysed again as it is now.
    ASSERT_EQ(d->voci().size(), 9999);
    ASSERT_TRUE(d->elenco());
    EXPECT_TRUE(testo_di(d, "lbl_esito").startsWith("Trovati 9999 QSO con possibili problemi su 10000"));
    // The cards hold the log's own records, not the worker's copies.
    EXPECT_EQ(d->voci()[0].qso, w->qsos_caricati[1]);
    QTRY_VERIFY_WITH_TIMEOUT(d->elenco()->misurato(), 30000);

    // A beat of the event loop: what a scroll leaves for the loop has run once it comes.
    int battiti = 0;
    QTimer battito;
    QObject::connect(&battito, &QTimer::timeout, [&] { ++battiti; });
    battito.start(10);
    auto un_battito = [&] {
        const int prima = battiti;
        QTRY_VERIFY_WITH_TIMEOUT(battiti > prima, 30000);
    };
    // Down the list in 50 jumps, each followed by a page: only the cards in sight exist.
    QScrollBar* barra = d->elenco()->verticalScrollBar();
    int piu_schede = 0;
    for (int k = 1; k <= 50; ++k) {
        barra->setValue(int(qint64(barra->maximum()) * k / 50));
        un_battito();
        barra->setValue(barra->value() - barra->pageStep());
        un_battito();
        piu_schede = std::max(piu_schede, d->elenco()->schede_costruite());
    }
    barra->setValue(barra->maximum());
    un_battito();
    EXPECT_LE(piu_schede, 20);
    QWidget* ultima = d->elenco()->scheda(9998);
    ASSERT_TRUE(ultima);
    EXPECT_EQ(testo_di(ultima, "titolo"), "QSO #10000 — IK9999AA  02/01/2024  —  SAT: QO-100");
    EXPECT_LT(memoria_mb() - memoria_prima, 200.0 + kQuarantenaMb);

    // A tick taken off survives its card going out of sight and coming back (card 4999 is
    // the contact at 5000).
    ASSERT_EQ(caselle_dottore(d, 4999).size(), 1);
    QTest::mouseClick(caselle_dottore(d, 4999)[0], Qt::LeftButton);
    d->elenco()->mostra(0);
    EXPECT_FALSE(d->elenco()->scheda(4999));
    EXPECT_FALSE(caselle_dottore(d, 4999)[0]->isChecked());

    clic(*d, "btn_applica");
    EXPECT_EQ(p->calls().back().text.section(u' ', 0, 0), "9998");
    EXPECT_EQ(w->qsos_caricati[5000]->get(u"prop_mode"), "");
    EXPECT_EQ(w->qsos_caricati[9999]->get(u"prop_mode"), "SAT");
    QTRY_VERIFY_WITH_TIMEOUT(!aperto(), 30000);
}

// Closing the main window, or quitting the application, while the worker analyses: the
// result is dropped, nothing opens over a window that is gone, and the busy sign ends.
TEST_F(Dottore, ClosingOrQuittingDuringTheAnalysisDropsItsResult)
{
    for (const bool esci : {false, true}) {
        SCOPED_TRACE(esci ? "quit" : "close");
        Finestra f;
        log_qo100_senza_prop_mode(f.get(), 3000);
        AnalisiTrattenuta analisi;
        ASSERT_TRUE(f->apri_dottore_sat());
        ASSERT_TRUE(QTest::qWaitFor([&] { return analisi.in_attesa(); }, 30000));
        QPointer<LudranoApp> finestra = f.get();
        if (esci) {
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            QApplication::exec();
            // The windows it closed asked for a quit of their own, left for no later case.
            QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
            // The quit closes the main window too; one left open has stopped the analysis.
            EXPECT_TRUE(!f.get() || !AnalisiDottoreSat::in_corso(f.get()));
        } else {
            EXPECT_TRUE(f->close());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !finestra; }, 30000));
        }
        EXPECT_FALSE(QGuiApplication::overrideCursor());
        analisi.apri();
        QThreadPool::globalInstance()->waitForDone(60000);
        QApplication::processEvents();
        EXPECT_FALSE(aperto());
    }
}

namespace {

// Satellite contacts with no satellite name: every one is listed, unresolved, and exported.
void log_senza_satellite(LudranoApp* w, int n)
{
    for (int i = 0; i < n; ++i)
        w->qsos_caricati.append(make_qso({{"call", QStringLiteral("QS%1AA").arg(i)}, {"qso_date", "20240102"},
                                          {"prop_mode", "SAT"}}));
}

} // namespace

// Another log opened (Open, or a reopen from the recent files) while the worker analyses the
// old one: when the worker ends, nothing opens over the new log and the busy sign is gone.
TEST_F(Dottore, AnotherLogOpenedDuringTheAnalysisDropsItsResult)
{
    const QString altro = scrivi(home.file(QStringLiteral("altro.adi")),
                                 "<EOH>\n<CALL:4>QB1A<QSO_DATE:8>20250101<PROP_MODE:3>SAT<EOR>\n");
    const std::pair<const char*, std::function<void()>> strade[] = {
        {"Open", [&] { w->_carica_adif_da_path(altro); }},
        {"recent files", [&] { w->carica_da_storico(altro); }},
    };
    for (const auto& [nome, apri_altro] : strade) {
        SCOPED_TRACE(nome);
        w->qsos_caricati.clear();
        log_senza_satellite(w.get(), DottoreSatDialog::SOGLIA_ANALISI_IN_FONDO + 100);
        w->_log_modificato = false;
        AnalisiTrattenuta analisi;
        ASSERT_TRUE(w->apri_dottore_sat());
        ASSERT_TRUE(QTest::qWaitFor([&] { return analisi.in_attesa(); }, 30000));
        apri_altro();
        ASSERT_EQ(calls(w->qsos_caricati), QStringList{"QB1A"});
        EXPECT_FALSE(AnalisiDottoreSat::in_corso(w.get()));
        analisi.apri();
        QThreadPool::globalInstance()->waitForDone(60000);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(aperto());
        EXPECT_NE(w->lbl_status->text(), T("sat_analisi_in_corso"));
        EXPECT_FALSE(QGuiApplication::overrideCursor());
    }
}

// Contacts deleted in the main grid while the worker analyses: the checker lists the log as it
// is when the analysis ends, and its export writes only contacts still in the log, also when
// one leaves while the checker is open.
TEST_F(Dottore, ContactsDeletedDuringTheAnalysisAreNeitherListedNorExported)
{
    const int n = DottoreSatDialog::SOGLIA_ANALISI_IN_FONDO + 100;
    log_senza_satellite(w.get(), n);
    const QsoList via = {w->qsos_caricati[0], w->qsos_caricati[7]};
    {
        AnalisiTrattenuta analisi;
        ASSERT_TRUE(w->apri_dottore_sat());
        ASSERT_TRUE(QTest::qWaitFor([&] { return analisi.in_attesa(); }, 30000));
        w->_elimina_qsos(via);
        analisi.apri();
        QTRY_VERIFY_WITH_TIMEOUT(aperto(), 30000);
    }
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->voci().size(), n - 2);
    for (const DottoreSatDialog::Voce& v : d->voci())
        ASSERT_TRUE(v.qso != via[0] && v.qso != via[1]) << v.qso->get(u"call").toStdString();
    EXPECT_EQ(testo_di(scheda_dottore(d, 0), "titolo"), "QSO #1 — QS1AA  02/01/2024  —  SAT: —");

    const QString out = home.file(QStringLiteral("fuori.adif"));
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(out.toUtf8().constData());
    clic(*d, "btn_esporta");
    EXPECT_EQ(p->calls().back().text, T("sat_export_fatto", {{"n", n - 2}, {"path", out}}));
    QByteArray scritto = leggi(out);
    EXPECT_EQ(scritto.count("<EOR>"), n - 2);
    EXPECT_FALSE(scritto.contains("<CALL:4>QS0AA"));
    EXPECT_FALSE(scritto.contains("<CALL:4>QS7AA"));

    // One more leaves while the window is open: the export says so and leaves it out.
    const QsoPtr ancora = w->qsos_caricati[0];
    w->_elimina_qsos({ancora});
    p->clear();
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(out.toUtf8().constData());
    // The first export holds that contact, which the log no longer has: replacing it says so.
    p->queue(true);
    clic(*d, "btn_esporta");
    EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "yes_no_default_no", "warning", "info"}));
    EXPECT_TRUE(p->calls()[2].text.contains(u"contiene 1 QSO che non sono nel log sullo schermo"));
    EXPECT_EQ(p->calls()[3].text, T("sat_export_spariti", {{"n", 1}}));
    EXPECT_EQ(p->calls()[4].text, T("sat_export_fatto", {{"n", n - 3}, {"path", out}}));
    scritto = leggi(out);
    EXPECT_EQ(scritto.count("<EOR>"), n - 3);
    EXPECT_FALSE(scritto.contains("<CALL:4>QS1AA"));
    d->close();
}
