// Switching language and appearance while the main window runs.

#include "config.h"
#include "gui/qso_table_model.h"
#include "gui/tema.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QBrush>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include "core/qso.h"

using namespace ludrano;
using namespace ludrano::test;

namespace {

class LinguaTema : public HomeTest {
protected:
    void TearDown() override
    {
        imposta_lingua(QStringLiteral("IT"));
        applica_tema(QStringLiteral("Light"));
    }
    QStringList menu_principali()
    {
        QStringList out;
        for (QAction* a : w->menuBar()->actions())
            out << a->text();
        return out;
    }
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(LinguaTema, InIngleseSenzaLog)
{
    const QStringList italiani = menu_principali();
    w->_set_lingua(QStringLiteral("EN"));
    EXPECT_EQ(w->var_lingua, "EN");
    EXPECT_EQ(w->windowTitle(), "ADIF VEK 2.5");
    EXPECT_NE(menu_principali(), italiani);
    EXPECT_EQ(menu_principali().size(), italiani.size());
    EXPECT_EQ(w->lbl_status->text(), "No ADIF file loaded");
    EXPECT_EQ(w->entry_search->placeholderText(), T("sb_cerca_ph"));
    EXPECT_TRUE(w->entry_search->placeholderText().startsWith(QStringLiteral("🔍 Search")));
    EXPECT_EQ(w->_fil_banda_om->currentText(), "All");
    EXPECT_EQ(w->_fil_modo_om->currentText(), "All");
    EXPECT_EQ(w->lbl_filtri->text(), "No active filter");
    ASSERT_TROVA(QPushButton, applica, w.get(), QStringLiteral("btn_fil_applica"));
    EXPECT_EQ(applica->text(), "✓ Apply");
    // The profile strip too, built before a profile's language applies at start.
    ASSERT_TROVA(QLabel, profili, w.get(), QStringLiteral("lbl_profili"));
    EXPECT_EQ(profili->text(), "Profiles:");
    EXPECT_EQ(w->_ep_info->text(), "— select a QSO from the grid —");
    // Toolbar buttons keep their emoji before the new text.
    ASSERT_FALSE(w->_tb1_refs.empty());
    const auto& r = w->_tb1_refs.front();
    EXPECT_EQ(r.pulsante->text(), r.emoji + T(r.id));

    // The menus reached through a rebuilt bar still work: the language entry is there.
    auto* it = w->menuBar()->findChild<QAction*>(QStringLiteral("_set_lingua_IT"));
    ASSERT_TRUE(it);
    it->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->var_lingua, "IT");
    EXPECT_EQ(menu_principali(), italiani);
    EXPECT_EQ(w->lbl_status->text(), "Nessun file ADIF caricato");
}

TEST_F(LinguaTema, ConUnLogLaStatoRestaEIlFiltroRealeAnche)
{
    w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("l.adi")),
                                   "<EOH><CALL:4>K1AA<BAND:3>20M<MODE:2>CW<EOR><CALL:4>K1BB<BAND:3>40M<MODE:2>CW<EOR>"));
    const QString stato = w->lbl_status->text();
    w->_fil_banda_om->setCurrentText(QStringLiteral("20M"));
    w->_set_lingua(QStringLiteral("EN"));
    EXPECT_EQ(w->lbl_status->text(), stato);
    EXPECT_EQ(w->_fil_banda_om->currentText(), "20M");
    EXPECT_EQ(w->_fil_modo_om->currentText(), "All");
    // Twice the same language: nothing visible changes.
    w->_set_lingua(QStringLiteral("EN"));
    EXPECT_EQ(w->_fil_banda_om->currentText(), "20M");
    EXPECT_EQ(w->lbl_status->text(), stato);
}

// A search in force that matches every contact or none is still a search in the other language:
// the filter line says so, not that no filter is active.
TEST_F(LinguaTema, UnaRicercaCheTrovaTuttoONienteRestaNellaStriscia)
{
    w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("l.adi")),
                                   "<EOH><CALL:4>K1AA<BAND:3>20M<MODE:2>CW<EOR><CALL:4>K1BB<BAND:3>40M<MODE:2>CW<EOR>"));
    const std::pair<const char*, const char*> casi[] = {
        {"ZZ", "🔍 'ZZ': no QSO found, the whole log is shown"},
        {"K1", "🔍 'K1'  2/2 QSO"},
    };
    for (const auto& [testo, striscia] : casi) {
        SCOPED_TRACE(testo);
        w->_set_lingua(QStringLiteral("IT"));
        w->entry_search->setText(QString::fromLatin1(testo));
        w->_esegui_ricerca();
        w->_set_lingua(QStringLiteral("EN"));
        EXPECT_EQ(w->lbl_filtri->text(), QString::fromUtf8(striscia));
        EXPECT_EQ(w->entry_search->text(), QString::fromLatin1(testo));
    }
}

TEST_F(LinguaTema, IlTemaScuroRicoloraLaGrigliaSubito)
{
    w->_set_tema(QStringLiteral("Light"));
    const QString chiaro = w->tree->styleSheet();
    w->_set_tema(QStringLiteral("Dark"));
    EXPECT_EQ(w->var_tema, "Dark");
    EXPECT_TRUE(tema_scuro());
    EXPECT_NE(w->tree->styleSheet(), chiaro);
    // The toolbar follows the appearance too.
    ASSERT_FALSE(w->_tb1_refs.empty());
    EXPECT_TRUE(w->_tb1_refs.front().pulsante->styleSheet().contains(QStringLiteral("#253043")));
    w->tree->setStyleSheet(QString());
    w->_ripristina_tema_ttk();
    EXPECT_NE(w->tree->styleSheet(), chiaro);
    EXPECT_FALSE(w->tree->styleSheet().isEmpty());
}

// A log longer than the screen: a change of every row at once (the colour scheme, the whole
// view put into the export queue) repaints the rows on screen, as the window shows them (read
// back from its backing store).
TEST_F(LinguaTema, UnCambioDiTutteLeRigheSiVedeSulloSchermo)
{
    w->_set_tema(QStringLiteral("Light"));
    for (int i = 0; i < 2000; ++i)
        w->qsos_caricati << make_qso({{"call", QStringLiteral("QA%1").arg(i)}, {"qso_date", "20240101"}, {"band", "20m"}});
    w->_aggiorna_tree();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QAbstractItemModel* m = w->tree->model();
    // The first cell of a row on screen (its number, or the queue's mark), as the window shows it.
    const auto cella = [&](int riga) {
        const QRect r = w->tree->visualRect(m->index(riga, w->tree->header()->logicalIndexAt(0)));
        const qreal scala = w->devicePixelRatio();
        const QRect in_finestra(w->tree->viewport()->mapTo(w.get(), r.topLeft()) * scala, r.size() * scala);
        return w->screen()->grabWindow(w->winId()).toImage().copy(in_finestra);
    };
    const auto colore = [&](int riga) {
        const QImage c = cella(riga);
        return c.pixelColor(c.width() - 2, c.height() / 2);
    };
    const auto atteso = [&](int riga) { return m->data(m->index(riga, 0), Qt::BackgroundRole).value<QBrush>().color(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return colore(1) == atteso(1); }, 30000));

    const QColor chiaro = atteso(1);
    // The focus on the grid: the search box's blinking cursor would repaint the window anyway.
    w->tree->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->tree);
    // The model's colours alone, as the return of the focus applies them.
    qobject_cast<QsoTableModel*>(m)->imposta_scuro(true);
    ASSERT_NE(atteso(1), chiaro);
    // (Row 0 holds the grid's current cell, drawn with its focus frame.)
    for (int riga : {1, 2, 5})
        EXPECT_TRUE(QTest::qWaitFor([&] { return colore(riga) == atteso(riga); }, 30000)) << riga;

    // Each row's number becomes the queue's mark: nothing else of the window changes.
    QTest::qWait(0);
    const QImage numeri = cella(3);
    w->_seleziona_tutti_visibili();
    ASSERT_EQ(m->data(m->index(3, 0)).toString(), "✓");
    EXPECT_TRUE(QTest::qWaitFor([&] { return cella(3) != numeri; }, 30000));
}

TEST_F(LinguaTema, IPulsantiDiQtSeguonoLaLingua)
{
    const auto testo = [](QDialogButtonBox::StandardButton b) {
        QDialogButtonBox box(b);
        return box.button(b)->text().remove(u'&');
    };
    w->_set_lingua(QStringLiteral("IT"));
    EXPECT_EQ(testo(QDialogButtonBox::Cancel), "Annulla");
    EXPECT_EQ(testo(QDialogButtonBox::Yes), "Sì");
    w->_set_lingua(QStringLiteral("EN"));
    EXPECT_EQ(testo(QDialogButtonBox::Cancel), "Cancel");
    EXPECT_EQ(testo(QDialogButtonBox::Yes), "Yes");
    w->_set_lingua(QStringLiteral("IT"));
    EXPECT_EQ(testo(QDialogButtonBox::No), "No");
    EXPECT_EQ(testo(QDialogButtonBox::Cancel), "Annulla");
}

TEST_F(LinguaTema, IlCambioDiLinguaRidisponeLaToolbar)
{
    w->resize(1920, 900);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->_set_lingua(QStringLiteral("EN"));
    for (const auto* refs : {&w->_tb1_refs, &w->_tb2_refs})
        for (const auto& r : *refs) {
            ASSERT_TRUE(r.pulsante);
            EXPECT_GE(r.pulsante->width(), r.pulsante->sizeHint().width()) << r.pulsante->text().toStdString();
        }
}
