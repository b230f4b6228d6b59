// Contacts that WSJT-X logs while the operator is busy in a window: the entry being typed in
// stays the same entry with its text, cursor, selection and focus, an open choice list keeps its
// entries until it closes, and the windows that act on
// the whole log (filter window, set-on-all, normalisation) act on, and count, the log as it is
// when the operator confirms. Real "QSO Logged" datagrams on loopback, with auto-add.

#include "ascolto_wsjtx.h"
#include "datagrammi_wsjtx.h"
#include "gui/dialogs/completa_campi.h"
#include "gui/dialogs/filtri_dialog.h"
#include "gui/dialogs/log_editor.h"
#include "gui/dialogs/wsjtx_listener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <utility>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Scripted answers; a question may let a datagram arrive while it is up, as a real one does.
class DomandaConArrivo : public ScriptedPrompts {
public:
    std::function<void()> durante;

    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override
    {
        const bool si = ScriptedPrompts::ask_yes_no(parent, title, text);
        if (durante)
            std::exchange(durante, {})();
        return si;
    }
};

class ArriviSottoLeFinestre : public HomeTest {
protected:
    ArriviSottoLeFinestre() : p(std::make_shared<DomandaConArrivo>()) { set_prompts(p); }
    ~ArriviSottoLeFinestre() override { set_prompts(nullptr); }

    void SetUp() override
    {
        apri_log();
        porta = porta_udp_libera();
        ASSERT_TRUE(ascolta_wsjtx(*w.get(), porta));
        p->clear();
    }
    // A log that has never held a name, a locator, a frequency, a power or a comment, in place
    // of the one on screen.
    void apri_log()
    {
        w->_log_modificato = false;
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("tre.adi")),
                                       "<EOH>\n"
                                       "<CALL:4>K0AA<QSO_DATE:8>20190101<TIME_ON:4>1200<BAND:3>40m<MODE:2>CW"
                                       "<RST_SENT:3>599<RST_RCVD:3>599<EOR>\n"
                                       "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB"
                                       "<RST_SENT:2>57<RST_RCVD:2>59<EOR>\n"
                                       "<CALL:4>K2AA<QSO_DATE:8>20250101<TIME_ON:4>1200<BAND:3>15m<MODE:3>SSB"
                                       "<RST_SENT:2>55<RST_RCVD:2>56<EOR>\n"));
        ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K1AA", "K2AA"}));
        p->clear();
    }

    // A "QSO Logged" datagram on 20m, of 2023-02-24, unless another Julian day or frequency is
    // given, with name, locator, frequency, power and comment; returns once auto-add put it in
    // the log.
    QsoPtr datagramma(const QByteArray& call, quint64 giorno_giuliano = 2460000, quint64 hz = 14074000)
    {
        const qsizetype prima = w->qsos_caricati.size();
        QsoLoggedWsjtx m;
        m.call = call;
        m.jd_on = m.jd_off = giorno_giuliano;
        m.hz = hz;
        EXPECT_TRUE(invia_datagramma(m.bytes(), porta));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->qsos_caricati.size() == prima + 1; }, 30000));
        for (const QsoPtr& q : w->qsos_caricati)
            if (q->get(u"call").compare(QString::fromLatin1(call), Qt::CaseInsensitive) == 0)
                return q;
        return {};
    }
    QsoPtr record(const char* call)
    {
        for (const QsoPtr& q : w->qsos_caricati)
            if (q->get(u"call") == QLatin1String(call))
                return q;
        return {};
    }
    // The main window on screen and active, so that an entry can take the focus.
    void in_primo_piano()
    {
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    // Runs `f` on the modal window in front once the event loop is running in it.
    static void nel_modale(std::function<void(QWidget*)> f)
    {
        QTimer::singleShot(0, [f = std::move(f)] {
            QWidget* m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr);
            f(m);
        });
    }
    QStringList vista() { return calls(w->_qsos_attivi()); }

    std::shared_ptr<DomandaConArrivo> p;
    Finestra w;
    quint16 porta = 0;
};

} // namespace

// The operator types into the panel's RST TX of K1AA when the first WSJT-X contact of the log
// arrives and brings fields the panel had no entry for: those entries join the panel, and the
// one in use stays the same widget, with its text, cursor, selection and focus, so that the
// next key goes on with the value and Apply writes all of it.
TEST_F(ArriviSottoLeFinestre, TypingInThePanelGoesOnAcrossADatagramThatBringsNewFields)
{
    in_primo_piano();
    const QsoPtr k1 = record("K1AA");
    const QModelIndex riga = w->modello_griglia()->index(w->modello_griglia()->riga_di(1), 0);
    w->tree->selectionModel()->setCurrentIndex(riga, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(w->_ep_qso, k1);
    ASSERT_EQ(figlio_di<QLineEdit>(w.get(), QStringLiteral("ep_name")), nullptr);
    QPointer<QLineEdit> rst = trova<QLineEdit>(*w.get(), QStringLiteral("ep_rst_sent"));
    rst->setFocus();
    rst->selectAll();
    QTest::keyClicks(rst, QStringLiteral("33"));
    rst->setSelection(1, 1);

    datagramma("w1aw");
    for (const char* campo : {"ep_name", "ep_gridsquare", "ep_freq", "ep_tx_pwr", "ep_comment"})
        EXPECT_NE(figlio_di<QLineEdit>(w.get(), QString::fromLatin1(campo)), nullptr) << campo;
    ASSERT_FALSE(rst.isNull());
    EXPECT_EQ(figlio_di<QLineEdit>(w.get(), QStringLiteral("ep_rst_sent")), rst.data());
    // The main window's own focus: the listener, another window, may be the active one now.
    EXPECT_EQ(w->focusWidget(), rst.data());
    EXPECT_EQ(rst->text(), "33");
    EXPECT_EQ(rst->selectionStart(), 1);
    EXPECT_EQ(rst->selectedText(), "3");
    EXPECT_EQ(w->_ep_qso, k1);

    QTest::keyClicks(w->focusWidget(), QStringLiteral("4"));
    w->_ep_applica();
    EXPECT_EQ(k1->get(u"rst_sent"), "34");
    EXPECT_EQ(record("W1AW")->get(u"rst_sent"), "-10");
}

// The filter window open while a contact arrives: "No Filter" and a filter the new contact
// passes both show it, and the strip counts the log as it is.
TEST_F(ArriviSottoLeFinestre, TheFilterWindowChoosesFromTheLogAsItIsWhenConfirmed)
{
    struct Caso {
        const char* nome;
        const char* banda; // chosen in the window; null: "No Filter"
        QStringList vista;
        const char* striscia;
    };
    const Caso casi[] = {
        {"no filter", nullptr, {"K0AA", "W1AW", "K1AA", "K2AA"}, "Nessun filtro attivo"},
        {"20m", "20M", {"W1AW", "K1AA"}, "Filtro attivo: 2 / 4 QSO selezionati"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri_log();
        nel_modale([&](QWidget* m) {
            auto* d = qobject_cast<FiltriDialog*>(m);
            ASSERT_NE(d, nullptr);
            datagramma("w1aw");
            if (c.banda) {
                d->combo_banda->setCurrentText(QString::fromLatin1(c.banda));
                clic(*d, QStringLiteral("applica"));
            } else {
                clic(*d, QStringLiteral("nessuno"));
            }
        });
        w->apri_filtri();
        EXPECT_EQ(vista(), c.vista);
        EXPECT_EQ(w->lbl_filtri->text(), QString::fromUtf8(c.striscia));
    }
}

// The window's dates, left as the log's range, follow the log: a contact later than every
// other passes the upper bound it did not choose.
TEST_F(ArriviSottoLeFinestre, TheFilterWindowsUntouchedDatesFollowTheLog)
{
    nel_modale([&](QWidget* m) {
        auto* d = qobject_cast<FiltriDialog*>(m);
        ASSERT_NE(d, nullptr);
        datagramma("w9aw", 2461000); // 2025-11-20
        EXPECT_EQ(d->entry_a->text(), "20/11/2025");
        d->combo_banda->setCurrentText(QStringLiteral("20M"));
        clic(*d, QStringLiteral("applica"));
    });
    w->apri_filtri();
    EXPECT_EQ(vista(), (QStringList{"K1AA", "W9AW"}));
}

// A date of the filter window the operator is in, its part to type over selected, when a
// contact beyond the log's range arrives: it keeps its text, selection and focus, so what is
// typed next makes the date, and Apply filters by it.
TEST_F(ArriviSottoLeFinestre, TheFilterWindowsFocusedDateStaysAsTheOperatorLeftItAcrossADatagram)
{
    struct Caso {
        const char* nome;
        bool fine;       // the end date, else the start date
        int sel_da, sel_lunga;
        quint64 giorno; // of the datagram
        const char* tasti;
        const char* data;
        QStringList vista;
    };
    const Caso casi[] = {
        {"end date, its year selected, a later contact", true, 6, 4, 2461000, "2024", "01/01/2024",
         {"K0AA", "K1AA"}},
        {"start date, its day selected, an earlier contact", false, 0, 2, 2458000, "05", "05/01/2019",
         {"K1AA", "K2AA"}},
    };
    in_primo_piano();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri_log();
        nel_modale([&](QWidget* m) {
            auto* d = qobject_cast<FiltriDialog*>(m);
            ASSERT_NE(d, nullptr);
            QLineEdit* e = c.fine ? d->entry_a : d->entry_da;
            const QString prima = e->text();
            e->setFocus(Qt::TabFocusReason);
            e->setSelection(c.sel_da, c.sel_lunga);
            const QString selezione = e->selectedText();
            datagramma("w1aw", c.giorno);
            EXPECT_EQ(e->text(), prima);
            EXPECT_EQ(e->selectedText(), selezione);
            EXPECT_EQ(e->selectionStart(), c.sel_da);
            EXPECT_EQ(d->focusWidget(), e);
            QTest::keyClicks(d->focusWidget(), QString::fromLatin1(c.tasti));
            EXPECT_EQ(e->text(), QString::fromLatin1(c.data));
            clic(*d, QStringLiteral("applica"));
        });
        w->apri_filtri();
        EXPECT_EQ(vista(), c.vista);
    }
}

// A band list open, the keys on 20M, when a contact brings a band no contact had: the open
// list keeps its entries and the entry the keys are on, so Enter chooses 20M; the new band joins
// the list once it has closed. In the filter window and in the side bar.
TEST_F(ArriviSottoLeFinestre, AnOpenBandListStaysAsItIsUntilItClosesAcrossADatagram)
{
    const auto prova = [&](QComboBox* c) {
        QStringList prima;
        for (int i = 0; i < c->count(); ++i)
            prima << c->itemText(i);
        ASSERT_FALSE(prima.contains("10M"));
        c->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c->view()->isVisible(); }, 30000));
        c->view()->setCurrentIndex(c->model()->index(c->findText(QStringLiteral("20M")), 0));
        datagramma("w1aw", 2460000, 28074000);
        QStringList ora;
        for (int i = 0; i < c->count(); ++i)
            ora << c->itemText(i);
        EXPECT_EQ(ora, prima);
        EXPECT_TRUE(c->view()->isVisible());
        EXPECT_EQ(c->view()->currentIndex().data().toString(), "20M");
        QTest::keyClick(c->view(), Qt::Key_Return);
        EXPECT_EQ(c->currentText(), "20M");
        EXPECT_TRUE(QTest::qWaitFor([&] { return c->findText(QStringLiteral("10M")) >= 0; }, 30000));
        EXPECT_EQ(c->currentText(), "20M");
    };
    in_primo_piano();
    {
        SCOPED_TRACE("filter window");
        nel_modale([&](QWidget* m) {
            auto* d = qobject_cast<FiltriDialog*>(m);
            ASSERT_NE(d, nullptr);
            prova(d->combo_banda);
            clic(*d, QStringLiteral("applica"));
        });
        w->apri_filtri();
        EXPECT_EQ(vista(), QStringList{"K1AA"});
    }
    {
        SCOPED_TRACE("side bar");
        apri_log();
        prova(trova<QComboBox>(*w.get(), QStringLiteral("_fil_banda_om")));
    }
}

// Set-on-all from the panel: a contact arriving under the dialog is counted by its question
// and gets the value; one arriving under the question itself was not counted, and keeps its own.
TEST_F(ArriviSottoLeFinestre, SetOnAllFromThePanelWritesWhatItsQuestionCounted)
{
    p->queue(true);
    p->durante = [this] { datagramma("w2aw"); };
    nel_modale([&](QWidget* d) {
        datagramma("w1aw");
        trova<QComboBox>(*d, QStringLiteral("campo"))->setCurrentText(QStringLiteral("qth"));
        trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral("Roma"));
        clic(*d, QStringLiteral("applica"));
    });
    w->_ep_colonna();
    ASSERT_EQ(p->kinds(), QStringList{"yes_no"});
    EXPECT_TRUE(p->calls()[0].text.startsWith("Impostare QTH = 'Roma' su tutti i 4 QSO del log?"))
        << p->calls()[0].text.toStdString();
    ASSERT_EQ(w->qsos_caricati.size(), 5);
    int scritti = 0;
    for (const QsoPtr& q : w->qsos_caricati) {
        const bool sotto_la_domanda = q->get(u"call") == u"W2AW";
        EXPECT_EQ(q->get(u"qth") == u"Roma", !sotto_la_domanda) << q->get(u"call").toStdString();
        scritti += q->get(u"qth") == u"Roma";
    }
    EXPECT_EQ(scritti, 4);
}

// Set-on-all from the log editor: "all" is the log as it is when Apply is pressed, and the
// result counts it.
TEST_F(ArriviSottoLeFinestre, SetOnAllFromTheLogEditorWritesAndCountsTheContactsArrivedUnderIt)
{
    QPointer<LogEditor> ed = w->apri_preview();
    ASSERT_NE(ed, nullptr);
    nel_modale([&](QWidget* d) {
        datagramma("w1aw");
        trova<QComboBox>(*d, QStringLiteral("colonna"))->setCurrentText(QStringLiteral("MODE"));
        trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral("FT8"));
        clic(*d, QStringLiteral("editor_applica"));
    });
    ed->modifica_colonna();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Colonna MODE aggiornata su 4 QSO.");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"mode"), "FT8") << q->get(u"call").toStdString();
    ed->close();
}

// The normalisation's missing-fields dialog, from the panel and from the log editor: the value
// chosen goes into the contact that arrived under it too, and the result counts the log.
TEST_F(ArriviSottoLeFinestre, NormalisationFillsAndCountsTheContactsArrivedUnderItsQuestion)
{
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "log editor" : "panel");
        apri_log();
        QPointer<LogEditor> ed;
        if (editor) {
            ed = w->apri_preview();
            ASSERT_NE(ed, nullptr);
            ed->normalizza_adif();
        } else {
            w->_ep_normalizza();
        }
        QPointer<CompletaCampiDialog> d = w->findChild<CompletaCampiDialog*>();
        ASSERT_NE(d, nullptr);
        datagramma("w1aw");
        for (QCheckBox* c : d->findChildren<QCheckBox*>())
            c->setChecked(c->objectName() == u"spunta_QSL_SENT");
        trova<QLineEdit>(*d, QStringLiteral("valore_QSL_SENT"))->setText(QStringLiteral("N"));
        p->clear();
        clic(*d, QStringLiteral("applica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
        ASSERT_EQ(p->kinds(), QStringList{"info"});
        EXPECT_TRUE(p->calls()[0].text.endsWith("Campi compilati con il valore scelto: 4\nQSO nel log: 4"))
            << p->calls()[0].text.toStdString();
        for (const QsoPtr& q : w->qsos_caricati)
            EXPECT_EQ(q->get(u"qsl_sent"), "N") << q->get(u"call").toStdString();
        if (ed)
            ed->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The operator types a call into the search box when a contact is auto-added: the box keeps
// what was typed, with its cursor and focus, the search stays in force over the log with the
// new contact, and the next keys go on with it.
TEST_F(ArriviSottoLeFinestre, TheSearchBoxKeepsWhatIsTypedAcrossADatagram)
{
    in_primo_piano();
    w->entry_search->setFocus();
    QTest::keyClicks(w->entry_search, QStringLiteral("K1"));
    ASSERT_EQ(vista(), QStringList{"K1AA"});

    datagramma("k1zz");
    EXPECT_EQ(w->entry_search->text(), "K1");
    EXPECT_EQ(w->entry_search->cursorPosition(), 2);
    EXPECT_EQ(w->focusWidget(), w->entry_search);
    EXPECT_EQ(vista(), (QStringList{"K1ZZ", "K1AA"}));

    QTest::keyClicks(w->focusWidget(), QStringLiteral("AA"));
    EXPECT_EQ(w->entry_search->text(), "K1AA");
    EXPECT_EQ(vista(), QStringList{"K1AA"});
}

// A search typed so far that matches every contact ("K") or none ("ZZ": was this call ever
// worked?) when a contact is auto-added: the box keeps its text, cursor, selection and focus,
// the view is the search over the log as it is now (every contact shown when none matches),
// the strip and the file line count that log, and the next key goes on from there.
TEST_F(ArriviSottoLeFinestre, ASearchMatchingEveryContactOrNoneStaysInTheBoxAcrossADatagram)
{
    struct Caso {
        const char* nome;
        const char* testo;
        bool giu; // its last key still down, the search of the text before it in force
        int sel_da, sel_lunga; // the selection left in the box; no length: the cursor alone
        const char* arriva;
        QStringList vista;
        const char* striscia;
        const char* tasto;
        const char* poi;
        QStringList vista_poi;
    };
    const QStringList tutto = {"K0AA", "W1AW", "K1AA", "K2AA"};
    const Caso casi[] = {
        {"none, its last letter selected", "ZZ", false, 1, 1, "w1aw", tutto,
         "🔍 'ZZ': nessun QSO trovato, è mostrato tutto il log", "9", "Z9", tutto},
        {"none, then the new contact matches", "ZZ", false, 2, 0, "zz1zz", {"ZZ1ZZ"}, "🔍 'ZZ'  1/4 QSO", "1",
         "ZZ1", {"ZZ1ZZ"}},
        {"every contact, the cursor in front", "K", false, 0, 0, "w1aw", {"K0AA", "K1AA", "K2AA"},
         "🔍 'K'  3/4 QSO", "W", "WK", {}},
        {"every contact, the whole text selected", "K", false, 0, 1, "k9aw", {"K0AA", "K9AW", "K1AA", "K2AA"},
         "🔍 'K'  4/4 QSO", "W", "W", {"K9AW"}},
        {"every contact, the next key down", "K1", true, 2, 0, "w1aw", {"K1AA"}, "🔍 'K1'  1/4 QSO", "A", "K1A",
         {"K1AA"}},
    };
    in_primo_piano();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri_log();
        w->entry_search->clear();
        w->entry_search->setFocus();
        const QString testo = QString::fromUtf8(c.testo);
        const char ultimo = testo.back().toLatin1();
        if (c.giu) {
            QTest::keyClicks(w->entry_search, testo.chopped(1));
            QTest::keyPress(w->entry_search, ultimo);
        } else {
            QTest::keyClicks(w->entry_search, testo);
        }
        if (c.sel_lunga)
            w->entry_search->setSelection(c.sel_da, c.sel_lunga);
        else
            w->entry_search->setCursorPosition(c.sel_da);
        const QString selezione = w->entry_search->selectedText();

        const QsoPtr nuovo = datagramma(c.arriva);
        ASSERT_TRUE(nuovo);
        if (c.giu)
            QTest::keyRelease(w->entry_search, ultimo);
        EXPECT_EQ(w->entry_search->text(), testo);
        EXPECT_EQ(w->entry_search->cursorPosition(), c.sel_da + c.sel_lunga);
        EXPECT_EQ(w->entry_search->selectionStart(), c.sel_lunga ? c.sel_da : -1);
        EXPECT_EQ(w->entry_search->selectedText(), selezione);
        EXPECT_EQ(w->focusWidget(), w->entry_search);
        EXPECT_EQ(vista(), c.vista);
        EXPECT_EQ(w->lbl_filtri->text(), QString::fromUtf8(c.striscia));
        EXPECT_EQ(w->lbl_status->text(), "Caricato: tre.adi (4 QSO)");

        QTest::keyClicks(w->focusWidget(), QString::fromUtf8(c.tasto));
        EXPECT_EQ(w->entry_search->text(), QString::fromUtf8(c.poi));
        if (!c.vista_poi.isEmpty())
            EXPECT_EQ(vista(), c.vista_poi);
        else
            EXPECT_TRUE(w->_nessuna_corrispondenza());
    }
}

// Undo after a contact arrived: the deleted 2024 contact comes back after the 2020 one that
// arrived meanwhile, where the log's date order puts it, and the new contact stays.
TEST_F(ArriviSottoLeFinestre, UndoAfterADatagramKeepsTheLogInDateOrder)
{
    w->_elimina_qsos({record("K1AA")});
    ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K2AA"}));
    datagramma("w1aw", 2459002); // 2020-06-01
    ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "W1AW", "K2AA"}));
    w->_undo_main();
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "W1AW", "K1AA", "K2AA"}));
}
