// The main grid: refresh, columns, heading sort, colours, status bar and sidebar lists.

#include "gui/main_window.h"

#include "config.h"
#include "core/griglia.h"
#include "core/profili_file.h"
#include "core/statistiche.h"
#include "gui/larghezze_griglia.h"
#include "gui/qso_table_model.h"
#include "gui/tema.h"
#include "gui/voci_scelta.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace ludrano {

using namespace griglia;

namespace {

// Which optional columns some record of the list fills.
QSet<QString> opzionali_presenti(const QsoList& l)
{
    // Pairs of a column id and the field that fills it; the two names can differ, as sat does from
    // sat_name. Static, so the field ids are looked up on the first call alone.
    static const std::pair<const char*, FieldId> campi[] = {{"sat", field_id(u"sat_name")},
                                                            {"prop", field_id(u"prop_mode")},
                                                            {"contest", field_id(u"contest_id")},
                                                            {"state", field_id(u"state")}};
    QSet<QString> out;
    // The walk over the records stops at the first one that fills the column, while a column
    // nobody fills costs a pass over the whole list. A value of blanks alone does not count.
    for (const auto& [col, campo] : campi)
        for (const QsoPtr& q : l)
            if (!q->view(campo).trimmed().isEmpty()) {
                out.insert(QString::fromLatin1(col));
                break;
            }
    return out;
}

// The grid's column widths, made with the grid.
LarghezzeGriglia* larghezze(QTreeView* tree)
{
    return tree->findChild<LarghezzeGriglia*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Rebuilds the whole grid from the active list. The log index is brought up to date before
// anything is drawn, because the counts, the filled columns and the sidebar lists are read from
// it.
void LudranoApp::_aggiorna_tree()
{
    const QsoList& attivi = _qsos_attivi();
    _indice_log.aggiorna(qsos_caricati);
    _campi_presenti_nel_log = _indice_log.campi_presenti();
    const std::optional<IndiceLog::Conteggi> conteggi = _indice_log.conteggi(attivi);

    const QSet<QString> presenti = conteggi ? conteggi->opzionali : opzionali_presenti(attivi);
    const auto [ordine, nascoste] = _ordine_colonne();
    const QStringList mostrate = colonne_mostrate({ordine, nascoste}, presenti);
    // mostra_colonne begins by hiding every section, so an empty list would leave a grid without
    // columns; in that case the present ones stay.
    if (!mostrate.isEmpty())
        mostra_colonne(mostrate, &presenti);

    m_model->reimposta(attivi, _coda_export, var_colora_righe);
    larghezze(tree)->adatta();
    _last_tree_sel.clear(); // the selection is gone with the refresh
    _aggiorna_statusbar(conteggi);
    scrivi_strisce();
    // A row id kept from before the reset could now point at another record.
    _ultima_riga_toggle.reset();
    _aggiorna_indicatore_selezione();
    _aggiorna_sidebar_filtri(true);
    // Emitted last, so that a listener such as the open filter window reads the log once the grid
    // and the index agree with it.
    emit log_cambiato();
}

// Quick path for records just added: only the new rows go into the model, which is not reset. The
// active list must already hold them at posizioni. False is returned before anything has changed,
// so the caller can still run the full refresh.
bool LudranoApp::_aggiorna_tree_con_nuovi(const QsoList& nuovi, const std::vector<qsizetype>& posizioni)
{
    // An optional column that only the new records fill: the whole refresh lays them out.
    for (const QString& id : opzionali_presenti(nuovi))
        if (const int c = indice_colonna(id); c >= 0 && tree->header()->isSectionHidden(c))
            return false;
    m_model->inserisci(_qsos_attivi(), posizioni);
    larghezze(tree)->aggiungi_righe(std::vector<int>(posizioni.begin(), posizioni.end()));
    // The selection stays on its records, whose row ids move on past the new rows.
    const auto nuovo_id = [&posizioni](int id) {
        // The positions are those of the finished list, in ascending order. With posizioni {0, 3}
        // and id 2, the 0 moves it to 3 and the 3 then moves it to 4, its place once both rows are
        // in.
        for (const qsizetype p : posizioni)
            if (p <= id)
                ++id;
        return id;
    };
    if (_ultima_riga_toggle)
        _ultima_riga_toggle = nuovo_id(*_ultima_riga_toggle);
    // _on_selezione_griglia returns early while model and list differ in length, so the ids are
    // read again here with the rows in place.
    _last_tree_sel.clear();
    for (const QModelIndex& i : tree->selectionModel()->selectedRows())
        _last_tree_sel << m_model->id_riga(i.row());
    _indice_log.aggiorna(qsos_caricati);
    _campi_presenti_nel_log = _indice_log.campi_presenti();
    _aggiorna_statusbar(_indice_log.conteggi(_qsos_attivi()));
    scrivi_strisce();
    _aggiorna_indicatore_selezione();
    _aggiorna_sidebar_filtri(true);
    emit log_cambiato();
    return true;
}

// Hides every column, then places and shows those in ordine from the left. With a null presenti no
// optional column counts as empty, so those in ordine are shown.
void LudranoApp::mostra_colonne(const QStringList& ordine, const QSet<QString>* presenti)
{
    QHeaderView* h = tree->header();
    for (int i = 0; i < kNumColonne; ++i)
        h->setSectionHidden(i, true);
    int visuale = 0;
    for (const QString& id : ordine) {
        const int logico = indice_colonna(id);
        if (logico < 0)
            continue;
        // Columns already placed hold the visual places below visuale, so the next one comes from
        // further right and does not disturb them. If ordine starts with logical columns 5 and 2,
        // 5 goes to place 0 and 2 to place 1.
        h->moveSection(h->visualIndex(logico), visuale++);
        if (is_opzionale(id) && presenti && presenti->contains(id) && !larghezze(tree)->a_mano(logico))
            h->resizeSection(logico, larghezza_opzionale(id));
        // An optional column with no record to show stays collapsed.
        const bool vuota = is_opzionale(id) && (presenti ? !presenti->contains(id) : false);
        h->setSectionHidden(logico, vuota);
    }
}

std::pair<QStringList, QSet<QString>> LudranoApp::_ordine_colonne() const
{
    // The profile is read from its file at every call, so a change saved there counts at the next
    // layout. Without one, layout_colonne gets a null pointer.
    std::optional<json::Ordered> profilo;
    if (profilo_attivo)
        profilo = profilo_dal_file(profili_path, *profilo_attivo);
    Layout l = layout_colonne(profilo ? &*profilo : nullptr);
    return {l.ordine, l.nascoste};
}

void LudranoApp::_applica_colonne()
{
    // The refresh's own rule, so that a later refresh never shows other columns.
    const auto [ordine, nascoste] = _ordine_colonne();
    const QSet<QString> presenti = opzionali_presenti(_qsos_attivi());
    mostra_colonne(colonne_mostrate({ordine, nascoste}, presenti), &presenti);
    larghezze(tree)->adatta();
}

QStringList LudranoApp::colonne_in_vista()
{
    const auto [ordine, nascoste] = _ordine_colonne();
    return colonne_mostrate({ordine, nascoste}, opzionali_presenti(_qsos_attivi()));
}

void LudranoApp::_aggiorna_statusbar(std::optional<IndiceLog::Conteggi> conteggi)
{
    const QsoList& attivi = _qsos_attivi();
    // The counts come from the caller, else from the index, else from a statistics pass over the
    // active list. That last source leaves the optional columns empty, as only the DXCC and band
    // counts are used below.
    if (!conteggi) {
        _indice_log.aggiorna(qsos_caricati);
        conteggi = _indice_log.conteggi(attivi);
    }
    if (!conteggi) {
        const StatisticheLog s = calcola_statistiche(attivi);
        conteggi = IndiceLog::Conteggi{s.dxcc, s.bande, {}};
    }
    const TestiStato t = testi_stato(attivi.size(), qsos_caricati.size(), conteggi->dxcc, conteggi->bande);
    sb_qso->setText(t.qso);
    sb_dxcc->setText(t.dxcc);
    sb_band->setText(t.bande);
    sb_filt->setText(_nessuna_corrispondenza() ? T("nessuna_corrispondenza") : t.filtro);
}

void LudranoApp::_aggiorna_sidebar_filtri(bool indice_in_linea)
{
    if (!lbl_filtri_attivi)
        return;
    lbl_filtri_attivi->setText(_nessuna_corrispondenza() ? T("nessuna_corrispondenza")
                                                          : etichetta_visibili(_qsos_attivi().size(), qsos_caricati.size()));
    if (qsos_caricati.isEmpty())
        return;
    if (!indice_in_linea)
        _indice_log.aggiorna(qsos_caricati);
    const ListeSidebar l = _indice_log.liste_sidebar(T("filtri_tutte"), T("filtri_tutti"));
    segui_voci(_fil_banda_om, l.bande);
    segui_voci(_fil_modo_om, l.modi);
    segui_voci(_fil_sat_om, l.satelliti);
}

void LudranoApp::_sort_tree(const QString& col)
{
    const int c = indice_colonna(col);
    if (c < 0)
        return;
    // The first click on a heading sorts ascending, a second on the same one descending, a third
    // ascending again. Another column starts from ascending.
    const bool discendente = _sort_col == col && !_sort_rev;
    tree->clearSelection();
    m_model->ordina(c, discendente);
    _sort_col = col;
    _sort_rev = discendente;
}

void LudranoApp::_aggiorna_colori_tree()
{
    const bool dark = tema_scuro();
    const Palette p = palette_griglia(dark);
    const QString foglio =
        QStringLiteral("QTreeView{background:%1;color:%2;border:none;font-family:'Segoe UI';font-size:10pt;}"
                       "QTreeView::item{height:28px;}"
                       "QTreeView::item:selected{background:#2B6CB0;color:#FFFFFF;}"
                       "QHeaderView::section{background:%3;color:%4;border:none;padding:8px 2px;"
                       "font-family:'Segoe UI Semibold';font-size:10pt;}"
                       "QHeaderView::section:hover{background:%5;}")
            .arg(p.sfondo.name(), p.testo.name(), p.intestazione.name(), p.testo_intestazione.name(),
                 p.intestazione_attiva.name());
    // Asked again at every return of the focus: the same sheet is not set again.
    if (tree->styleSheet() != foglio)
        tree->setStyleSheet(foglio);
    m_model->imposta_scuro(dark);
}

void LudranoApp::_on_main_focus()
{
    if (!_focus_after_id) {
        _focus_after_id = new QTimer(this);
        _focus_after_id->setSingleShot(true);
        connect(_focus_after_id, &QTimer::timeout, this, [this] { _aggiorna_colori_tree(); });
    }
    _focus_after_id->start(tempi.colori_dopo_focus_ms); // a burst of focus events gives one re-apply
}

void LudranoApp::_on_selezione_griglia()
{
    // Rows going into the grid after the log took them: the selection model speaks before the
    // rows are in, while row ids still count the list without them. The insert itself brings
    // the selection ids and the panel in line.
    if (m_model->rowCount() != _qsos_attivi().size())
        return;
    _ep_on_select();
    QList<int> ids;
    for (const QModelIndex& i : tree->selectionModel()->selectedRows())
        ids << m_model->id_riga(i.row());
    _last_tree_sel = ids;
    // A filled export queue keeps the delete button enabled even with no row selected.
    btn_elimina_sel->setEnabled(!ids.isEmpty() || !_coda_export.isEmpty());
}

} // namespace ludrano
