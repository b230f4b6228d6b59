// The main window's layout and grid, built headless.

#include "core/griglia.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Checks the main window's grid, status bar and filter labels by driving a real window and reading
// back what its widgets show. Most tests put records straight into the log and the view, refresh
// the grid and then read cells, hidden columns and label texts. Others run the search or the
// sidebar filter, click headings or open a file. The helpers name columns by id and turn the id
// into a logical index, so a check still finds its column after the header has been reordered. A
// change made directly to the lists shows only after _aggiorna_tree.
class FinestraGriglia : public HomeTest {
protected:
    // The fixture's members are built before SetUp runs, so the window already exists when this
    // delay becomes zero.
    void SetUp() override { LudranoApp::tempi.applica_colonne_ms = 0; }
    template <typename W>
    W* trova(const char* nome)
    {
        return w->findChild<W*>(QString::fromLatin1(nome));
    }
    bool nascosta(const char* id) { return w->tree->header()->isSectionHidden(griglia::indice_colonna(QString::fromLatin1(id))); }
    QString cella(int riga, const char* id)
    {
        // The row is the one on screen, so after a sort the same number can give another contact.
        return w->tree->model()->index(riga, griglia::indice_colonna(QString::fromLatin1(id))).data().toString();
    }
    void carica(QsoList l)
    {
        w->qsos_caricati = l;
        // Both lists hold the same records, so the refresh sees a view as long as the log and
        // reports no filter.
        w->qsos_filtrati = l;
        w->_aggiorna_tree();
    }
    void clic_intestazione(const char* id)
    {
        QHeaderView* h = w->tree->header();
        const int logico = griglia::indice_colonna(QString::fromLatin1(id));
        // The middle of the section is clicked because a press near its edge would start a column
        // resize. A section at 200 with width 80 is clicked at x 240.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(logico) + h->sectionSize(logico) / 2, h->height() / 2));
    }
    // Declared before the window, so the scripted prompts are in place while it is built and
    // outlive it when members are destroyed in reverse order.
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(FinestraGriglia, StartsWithTheNamedWidgetsInTheirStartingState)
{
    for (const char* nome : {"_tb_wrap", "btn_profili", "entry_owner", "entry_details", "sb_radio_dot", "sb_radio_nome",
                             "sb_radio_split", "sb_radio_freq", "sb_radio_mode", "sb_radio_band", "sb_btn_swap",
                             "sb_btn_split", "_fil_data_da", "_fil_data_al", "_fil_call", "_fil_banda_om", "_fil_modo_om",
                             "_fil_sat_om", "lbl_filtri_attivi", "lbl_status", "btn_sel_tutti", "lbl_selezione",
                             "btn_vedi_coda", "btn_esporta_sel", "btn_elimina_sel", "btn_undo_main", "btn_desel",
                             "entry_search", "btn_search_clear", "lbl_filtri", "tree", "_edit_panel", "_ep_modifica_lbl",
                             "_ep_fields_frame", "sb_qso", "sb_dxcc", "sb_band", "sb_filt"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(nome)), nullptr) << nome;
    EXPECT_EQ(w->lbl_status->text(), "Nessun file ADIF caricato");
    EXPECT_EQ(w->sb_qso->text(), "QSO: —");
    EXPECT_EQ(w->sb_dxcc->text(), "DXCC: —");
    EXPECT_EQ(w->sb_band->text(), "Bande: —");
    EXPECT_EQ(w->sb_radio_freq->text(), "—.—————");
    EXPECT_EQ(w->btn_profili->text(), "—");
    EXPECT_EQ(w->entry_owner->placeholderText(), "es. QX0VEK");
    for (QPushButton* b : {w->btn_vedi_coda, w->btn_esporta_sel, w->btn_elimina_sel, w->btn_undo_main, w->btn_desel})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // isHidden reports an explicit hide, while isVisible would also be false for a child of a
    // window not shown.
    EXPECT_TRUE(w->sb_radio_vfob->isHidden());
    EXPECT_EQ(w->_fil_sat_om->count(), 12);
    EXPECT_EQ(w->_fil_sat_om->itemText(11), "ISS");
    EXPECT_EQ(w->_fil_banda_om->currentText(), "Tutte");
    // The count includes hidden columns, so the four optional ones below are part of the 18.
    EXPECT_EQ(w->tree->model()->columnCount(), 18);
    for (const char* id : {"sat", "prop", "contest", "state"})
        EXPECT_TRUE(nascosta(id)) << id;
    EXPECT_EQ(w->_widget_refs.size(), 12);
    EXPECT_EQ(w->_sidebar_lang_refs.size(), 13u);
    EXPECT_EQ(w->_sidebar_section_refs.size(), 2u);
}

TEST_F(FinestraGriglia, RefreshShowsTheActiveListWithStatusAndSidebar)
{
    const QsoList log{
        make_qso({{"call", "k1aa"}, {"qso_date", "20240315"}, {"band", "20m"}, {"mode", "FT8"}, {"country", "Italy"}}),
        make_qso({{"call", "K1BB"}, {"band", "40m"}, {"sat_name", "QO-100"}, {"country", "italy "}}),
        make_qso({{"call", "K1CC"}, {"band", "20m"}, {"freq", "abc"}, {"qso_date", "2024031"}})};
    carica(log);
    EXPECT_EQ(w->tree->model()->rowCount(), 3);
    EXPECT_EQ(cella(0, "call"), "K1AA");
    EXPECT_EQ(cella(0, "data"), "15/03/2024");
    // Seven digits do not make a full date, so the text is shown as stored.
    EXPECT_EQ(cella(2, "data"), "2024031");
    EXPECT_EQ(w->sb_qso->text(), "QSO: 3");
    // "Italy" and "italy " differ in case and a trailing space yet count as one country, and the
    // third record, with none, adds nothing.
    EXPECT_EQ(w->sb_dxcc->text(), "DXCC: 1");
    EXPECT_EQ(w->sb_band->text(), "Bande: 2");
    EXPECT_FALSE(nascosta("sat"));
    EXPECT_TRUE(nascosta("contest"));
    // "Tutte" plus the two bands in the log, 20m and 40m.
    EXPECT_EQ(w->_fil_banda_om->count(), 3);
    // This set holds ADIF field names, not column ids, hence "sat_name" and not "sat".
    EXPECT_TRUE(w->_campi_presenti_nel_log.contains("sat_name"));

    // A filter showing the one record without a satellite hides the column again.
    w->qsos_filtrati = {log[2]};
    w->_aggiorna_tree();
    EXPECT_EQ(w->sb_qso->text(), "QSO: 1/3");
    EXPECT_EQ(w->sb_filt->text(), "[Filtro attivo: 1/3]");
    EXPECT_EQ(w->lbl_filtri_attivi->text(), "▶ 1 / 3 QSO visibili");
    EXPECT_TRUE(nascosta("sat"));
    // Numbering follows the view: K1CC is third in the log but first here.
    EXPECT_EQ(cella(0, "n"), "1");

    // Queued records show a tick; the view empty while the log holds records shows the log.
    w->_coda_export = {log[1]};
    w->qsos_filtrati.clear();
    w->_aggiorna_tree();
    EXPECT_EQ(cella(1, "n"), "✓");
    // With the whole log on show the count drops its fraction, although the view list itself is
    // empty.
    EXPECT_EQ(w->sb_qso->text(), "QSO: 3");
    EXPECT_EQ(w->lbl_filtri_attivi->text(), "⚠ Nessun QSO corrisponde: è mostrato tutto il log");
}

TEST_F(FinestraGriglia, AFilterMatchingNothingShowsTheLogAndSaysSo)
{
    const QsoList log = {make_qso({{"call", "K1AA"}, {"band", "20m"}}), make_qso({{"call", "K2BB"}, {"band", "40m"}})};
    const QString nulla = QStringLiteral("⚠ Nessun QSO corrisponde: è mostrato tutto il log");
    // Run after the search and again after the sidebar filter, since both must end in the same
    // fallback and notice.
    const auto tutto_il_log = [&] {
        EXPECT_EQ(w->tree->model()->rowCount(), 2);
        EXPECT_EQ(w->sb_filt->text(), nulla);
        EXPECT_EQ(w->lbl_filtri_attivi->text(), nulla);
    };
    carica(log);
    w->entry_search->setText(QStringLiteral("zz9zz"));
    // setText sends no key events, so the search is run directly.
    w->_esegui_ricerca();
    tutto_il_log();
    EXPECT_EQ(w->lbl_filtri->text(), "🔍 'zz9zz': nessun QSO trovato, è mostrato tutto il log");

    // A search that matches again speaks of its count, and the notice goes.
    w->entry_search->setText(QStringLiteral("k1"));
    w->_esegui_ricerca();
    EXPECT_EQ(w->tree->model()->rowCount(), 1);
    EXPECT_EQ(w->lbl_filtri_attivi->text(), "▶ 1 / 2 QSO visibili");

    // Clearing the search first means the notice checked next can come only from the sidebar
    // filter.
    w->_pulisci_ricerca();
    w->_fil_call->setText(QStringLiteral("ZZ9ZZ"));
    w->_applica_filtri_sidebar();
    tutto_il_log();
    w->_reset_filtri_sidebar();
    EXPECT_EQ(w->sb_filt->text(), "");
    EXPECT_EQ(w->lbl_filtri_attivi->text(), "");
}

TEST_F(FinestraGriglia, HeadingClicksSortWithoutChangingRowIdsAndARefreshRestoresOrder)
{
    // The frequencies tell a numeric sort from a text one: by number 7.074 comes first and 144.3
    // last, while as text "14.074" would lead and "7.074" would end the list.
    carica({make_qso({{"call", "A"}, {"freq", "14.074"}, {"mode", "FT8"}}), make_qso({{"call", "B"}, {"freq", "7.074"}}),
            make_qso({{"call", "C"}, {"freq", "144.3"}})});
    auto* m = w->modello_griglia();
    clic_intestazione("freq");
    EXPECT_EQ(cella(0, "call"), "B");
    // The id stays the position in the active list: B is shown in row 0 but is still record 1.
    EXPECT_EQ(m->id_riga(0), 1);
    EXPECT_EQ(m->tag(0), griglia::Tag::Even); // mode colours give way to stripes after a sort
    clic_intestazione("freq");
    EXPECT_EQ(cella(0, "call"), "C");
    EXPECT_TRUE(w->_sort_rev);

    w->tree->selectAll();
    EXPECT_EQ(w->_last_tree_sel.size(), 3);
    EXPECT_TRUE(w->btn_elimina_sel->isEnabled());
    w->_aggiorna_tree();
    EXPECT_EQ(cella(0, "call"), "A");
    EXPECT_EQ(m->tag(0), griglia::Tag::Ft8);
    // The refresh must empty both the view's selection and the window's own record of it.
    EXPECT_TRUE(w->tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(w->_last_tree_sel.isEmpty());
    clic_intestazione("freq"); // third click: ascending again
    EXPECT_EQ(cella(0, "call"), "B");
}

TEST_F(FinestraGriglia, ColumnLayoutComesFromTheActiveProfile)
{
    // The window is already built here, so the layout has to be read from the profile file later
    // than construction.
    scrivi(home.file(QStringLiteral(".adif_vek_profili.json")),
           R"({"Casa":{"colonne_ordine":["call","n"],"colonne_nascoste":["freq","contest"]}})");
    w->profilo_attivo = QStringLiteral("Casa");
    // Nothing below runs the event loop, so the layout must be in place when this refresh returns.
    carica({make_qso({{"call", "A"}, {"contest_id", "CQWW"}})});
    QHeaderView* h = w->tree->header();
    EXPECT_EQ(h->logicalIndex(0), griglia::indice_colonna(u"call"));
    EXPECT_EQ(h->logicalIndex(1), griglia::indice_colonna(u"n"));
    EXPECT_TRUE(nascosta("freq"));
    EXPECT_FALSE(nascosta("contest")); // an optional column follows its presence at a refresh
    // A hidden section has size 0 in Qt, so 90 also confirms that the column is on show.
    EXPECT_EQ(h->sectionSize(griglia::indice_colonna(u"contest")), 90);
}

TEST_F(FinestraGriglia, RealLogOpensIntoTheGrid)
{
    w->_carica_adif_da_path(QDir(dati_adif()).filePath(QStringLiteral("qrz.adi")));
    EXPECT_EQ(w->tree->model()->rowCount(), 931);
    // A plain total with no fraction means that the file opened unfiltered.
    EXPECT_EQ(w->sb_qso->text(), "QSO: 931");
    EXPECT_NE(w->sb_dxcc->text(), "DXCC: 0");
}
