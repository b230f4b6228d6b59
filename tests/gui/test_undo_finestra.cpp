// Deleting contacts from the grid header and undoing the deletions.

#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

class Undo : public HomeTest {
protected:
    void SetUp() override
    {
        QByteArray log = "<EOH>";
        for (int i = 0; i < 15; ++i)
            log += QStringLiteral("<CALL:5>K1A%1<QSO_DATE:8>202401%2<EOR>")
                       .arg(QChar(u'A' + i), 2, u'0')
                       .arg(i + 10)
                       .toLatin1();
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("u.adi")), log));
        ASSERT_EQ(w->qsos_caricati.size(), 15);
        p->clear();
    }
    // Selects grid rows by their position in the active list.
    void seleziona(std::initializer_list<int> righe)
    {
        w->tree->clearSelection();
        for (int r : righe)
            w->tree->selectionModel()->select(w->modello_griglia()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(Undo, UndiciEliminazioniEDieciAnnullamenti)
{
    const QStringList iniziale = calls(w->qsos_caricati);
    std::vector<QStringList> prima;
    for (int i = 0; i < 11; ++i) {
        prima.push_back(calls(w->qsos_caricati));
        seleziona({0});
        p->queue(true);
        w->_elimina_selezione();
    }
    EXPECT_EQ(w->qsos_caricati.size(), 4);
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_TRUE(w->btn_undo_main->isEnabled());
    for (int i = 10; i >= 1; --i) {
        w->_undo_main();
        EXPECT_EQ(calls(w->qsos_caricati), prima[i]) << i;
    }
    EXPECT_FALSE(w->btn_undo_main->isEnabled());
    p->clear();
    w->_undo_main();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Nessuna operazione da annullare.");
    EXPECT_EQ(calls(w->qsos_caricati), prima[1]); // the first deletion stays
    EXPECT_TRUE(w->_log_modificato);
}

TEST_F(Undo, LaCodaVinceSullaSelezioneELaDomandaLiContaTutti)
{
    w->_coda_export = {w->qsos_caricati[2], w->qsos_caricati[7], w->qsos_caricati[4]};
    seleziona({0, 1, 3, 5, 6});
    p->queue(true);
    w->_elimina_selezione();
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "info"}));
    EXPECT_EQ(p->calls()[0].title, "Conferma eliminazione");
    EXPECT_EQ(p->calls()[0].text, "Eliminare 3 QSO selezionati dal log?\n\nPuoi annullare con ↩ Annulla o Ctrl+Z.");
    EXPECT_EQ(p->calls()[1].text, "3 QSO eliminati dal log.");
    EXPECT_EQ(w->qsos_caricati.size(), 12);
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_FALSE(calls(w->qsos_caricati).contains(QStringLiteral("K1A0C")));
}

TEST_F(Undo, RispondereNoNonCambiaNulla)
{
    seleziona({1});
    p->queue(false);
    w->_elimina_selezione();
    EXPECT_EQ(w->qsos_caricati.size(), 15);
    EXPECT_TRUE(w->_undo_stack.isEmpty());
    EXPECT_FALSE(w->_log_modificato);
    // Nothing selected and nothing queued: no question at all.
    p->clear();
    w->tree->clearSelection();
    w->_elimina_selezione();
    EXPECT_TRUE(p->kinds().isEmpty());
}

TEST_F(Undo, IlFiltroRestaSuiRimastiELAnnullaLoToglie)
{
    w->qsos_filtrati = {w->qsos_caricati[3], w->qsos_caricati[4], w->qsos_caricati[5]};
    w->_aggiorna_tree();
    seleziona({1}); // K1A0E in the view
    p->queue(true);
    w->_elimina_selezione();
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K1A0D", "K1A0F"}));
    // Editing a remaining record, then undo: the record comes back and the edit stays.
    w->qsos_caricati[0]->set(u"name", u"Mario");
    w->entry_search->setText(QStringLiteral("K1A"));
    // Ctrl+Z reaches the undo from the search box.
    w->entry_search->setFocus();
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1A"));
    QApplication::sendEvent(w->entry_search, &z);
    EXPECT_EQ(w->qsos_caricati.size(), 15);
    EXPECT_EQ(w->qsos_filtrati.size(), 15);
    EXPECT_EQ(w->qsos_caricati[0]->get(u"name"), "Mario");
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    EXPECT_EQ(w->entry_search->text(), "K1A");
}
