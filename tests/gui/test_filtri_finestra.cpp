// Search box, sidebar filter, filter window and reset, as the operator uses them.

#include "gui/dialogs/filtri_dialog.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

const QByteArray kLogFiltri = "<EOH>\n"
                        "<CALL:6>IK1AAA<QSO_DATE:8>20240315<BAND:3>20M<MODE:3>SSB<NAME:5>Vitto<EOR>\n"
                        "<CALL:6>DL1BBB<QSO_DATE:8>20240316<BAND:3>40M<MODE:2>CW<EOR>\n"
                        "<CALL:5>F5CCC<QSO_DATE:8>20240317<BAND:3>20M<MODE:2>CW<QTH:6>Nizza<EOR>\n";

class Filtri : public HomeTest {
protected:
    void SetUp() override
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("f.adi")), kLogFiltri));
        ASSERT_EQ(w->qsos_caricati.size(), 3);
    }
    QStringList vista()
    {
        QStringList out;
        for (const QsoPtr& q : w->qsos_filtrati)
            out << q->get(u"call");
        return out;
    }
    // Types one character into the search box as a keyboard would.
    void digita(const QString& testo)
    {
        for (QChar c : testo) {
            QKeyEvent giu(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w->entry_search, &giu);
            QKeyEvent su(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w->entry_search, &su);
        }
    }
    // A missing button fails the test and gives a stand-in (see trova).
    QPushButton* pulsante(const char* nome) { return trova<QPushButton>(*w.get(), QString::fromLatin1(nome)); }

    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(Filtri, LaRicercaSegueOgniTastoERipartendoDalLog)
{
    digita(QStringLiteral("i"));
    EXPECT_EQ(vista(), (QStringList{"IK1AAA", "F5CCC"})); // "Vitto", "Nizza"
    digita(QStringLiteral("k"));
    EXPECT_EQ(vista(), QStringList{"IK1AAA"});
    EXPECT_EQ(w->lbl_filtri->text(), "🔍 'ik'  1/3 QSO");

    // A sidebar filter works on the whole log, not on the search result, and leaves the box.
    w->_fil_modo_om->setCurrentText(QStringLiteral("CW"));
    pulsante("btn_fil_applica")->click();
    EXPECT_EQ(vista(), (QStringList{"DL1BBB", "F5CCC"}));
    EXPECT_EQ(w->entry_search->text(), "ik");
    EXPECT_EQ(w->lbl_filtri->text(), "🔍 'ik'  1/3 QSO");

    pulsante("btn_search_clear")->click();
    EXPECT_TRUE(w->entry_search->text().isEmpty());
    EXPECT_EQ(vista().size(), 3);
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    EXPECT_EQ(w->_fil_modo_om->currentText(), "CW"); // the sidebar keeps its choice
}

TEST_F(Filtri, IlResetDellaSidebarRiportaTutto)
{
    w->_fil_data_da->setText(QStringLiteral("16/03/2024"));
    w->_fil_banda_om->setCurrentText(QStringLiteral("40M"));
    pulsante("btn_fil_applica")->click();
    EXPECT_EQ(vista(), QStringList{"DL1BBB"});
    pulsante("btn_fil_reset")->click();
    EXPECT_TRUE(w->_fil_data_da->text().isEmpty());
    EXPECT_EQ(w->_fil_banda_om->currentText(), "Tutte");
    EXPECT_EQ(w->_fil_modo_om->currentText(), "Tutti");
    EXPECT_EQ(vista().size(), 3);
    EXPECT_NE(&w->qsos_filtrati, &w->qsos_caricati);
}

// The wheel over the sidebar scrolls it, also when a closed drop-down box comes under the
// pointer; a box takes the wheel only once the operator has given it the focus.
TEST_F(Filtri, LaRotellaSullaSidebarScorreSenzaCambiareIFiltri)
{
    w->resize(1100, 500);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
    auto* sidebar = w->findChild<QScrollArea*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    QScrollBar* barra = sidebar->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0) << "the sidebar must have room to scroll";
    w->entry_search->setFocus();
    // A wheel step down, as the window system delivers it: to the widget under the pointer.
    const auto rotella = [](QWidget* sotto) {
        const QPointF dove(sotto->width() / 2.0, sotto->height() / 2.0);
        QWheelEvent e(dove, sotto->mapToGlobal(dove), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Straight to notify: sendEvent would clear the mark of an event from the window system.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(sotto, &e);
    };
    for (QComboBox* c : {w->_fil_banda_om, w->_fil_modo_om, w->_fil_sat_om}) {
        const QString prima = c->currentText();
        barra->setValue(0);
        rotella(c);
        EXPECT_EQ(c->currentText(), prima) << c->objectName().toStdString();
        EXPECT_FALSE(c->hasFocus()) << c->objectName().toStdString();
        EXPECT_GT(barra->value(), 0) << c->objectName().toStdString();
    }
    EXPECT_EQ(w->_fil_banda_om->currentText(), "Tutte");
    barra->setValue(0);

    // Clicked into, the box goes on to its next entry with the wheel; the panel stays put.
    ASSERT_GT(w->_fil_banda_om->count(), 1);
    w->_fil_banda_om->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(w->_fil_banda_om->hasFocus());
    rotella(w->_fil_banda_om);
    EXPECT_EQ(w->_fil_banda_om->currentIndex(), 1);
    EXPECT_EQ(barra->value(), 0);
}

TEST_F(Filtri, FinestraDeiFiltri)
{
    w->entry_search->setText(QStringLiteral("zz"));
    // Whatever the window hands back becomes the view; the search box is emptied.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FiltriDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->risultato = QsoList{d->qsos_tutti[2]};
        d->accept();
    });
    w->apri_filtri();
    EXPECT_EQ(vista(), QStringList{"F5CCC"});
    EXPECT_TRUE(w->entry_search->text().isEmpty());
    EXPECT_EQ(w->lbl_filtri->text(), "Filtro attivo: 1 / 3 QSO selezionati");

    // Closed without a result: nothing changes.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    w->apri_filtri();
    EXPECT_EQ(vista(), QStringList{"F5CCC"});

    // Every record: no filter, but still a list of its own.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FiltriDialog*>(QApplication::activeModalWidget());
        d->risultato = d->qsos_tutti;
        d->accept();
    });
    w->apri_filtri();
    EXPECT_EQ(vista().size(), 3);
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    w->qsos_caricati.append(make_qso({{"call", "K1NEW"}}));
    EXPECT_EQ(w->qsos_filtrati.size(), 3);

    // Nothing matched: the whole log, and the label says so.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FiltriDialog*>(QApplication::activeModalWidget());
        d->risultato = QsoList{};
        d->accept();
    });
    w->apri_filtri();
    EXPECT_EQ(w->tree->model()->rowCount(), 4);
    EXPECT_EQ(w->lbl_filtri->text(), "⚠ Nessun QSO corrisponde: è mostrato tutto il log");
}

TEST(FiltriVuoto, LaFinestraDeiFiltriChiedeUnLog)
{
    TempHome home;
    PromptsScope p;
    Finestra w;
    w->apri_filtri();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].text, "Carica prima un file ADIF.");
}
