// Clicks on the main grid, its context menu, and the export queue with its review window
// and export menu.

#include "gui/main_window.h"

#include "config.h"
#include "core/duplicati.h"
#include "core/griglia.h"
#include "core/ricerca.h"
#include "gui/dialogs/coda_export.h"
#include "gui/prompts.h"
#include "gui/qso_table_model.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace ludrano {

namespace {

// Quick-filter columns: grid column id to record field.
const QHash<QString, QString>& colonne_filtro()
{
    // Built on the first call and shared afterwards. _on_tree_click asks contains() here first, so
    // a column missing from this table cannot start a quick filter.
    static const QHash<QString, QString> m = {
        {"banda", "band"},        {"modo", "mode"},          {"country", "country"},     {"state", "state"},
        {"sat", "sat_name"},      {"prop", "prop_mode"},     {"contest", "contest_id"},  {"locator", "gridsquare"},
        {"call", "call"},         {"lotw", "lotw_qsl_rcvd"}, {"eqsl", "eqsl_qsl_rcvd"},
    };
    return m;
}

// The quick filter on a grid column: the records whose field holds the text clicked, trimmed
// and compared in upper case, in log order.
QsoList filtro_rapido(const QsoList& log, const QString& colonna, const QString& testo)
{
    // The clicked text is normalised once and each field in the loop the same way, so a cell
    // reading " 20m " finds records holding "20M".
    const QString cercato = testo.trimmed().toUpper();
    const FieldId f = field_id(colonne_filtro().value(colonna));
    QsoList vista;
    for (const QsoPtr& q : log)
        if (q->view(f).trimmed().toString().toUpper() == cercato)
            vista.append(q);
    return vista;
}

// Needs a valid index: an invalid one has column -1 and would read before the table. Both callers
// test isValid() first. The table must keep the order of the model's columns.
QString id_colonna(const QModelIndex& i)
{
    return QString::fromLatin1(griglia::COLONNE_DEF[i.column()].id);
}

// Hands the grid's mouse gestures to the main window before the grid's own handling; a
// press the window acted on takes its release along, so the grid never sees half a click.
class ClicGriglia : public QObject {
public:
    // The window is also the QObject parent, so it deletes the filter, and m_app needs no
    // ownership.
    explicit ClicGriglia(LudranoApp* app) : QObject(app), m_app(app) {}

    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            // Cleared on each press, so that a flag left by a press whose release never arrived
            // cannot swallow a later release.
            m_preso = false;
            if (m->button() == Qt::RightButton) {
                // When a menu opens, this returns only after it has closed. The flag is set
                // afterwards, so nothing delivered in the meantime can clear it. A right press is
                // taken even off the rows.
                m_app->_on_tree_right_click(m);
                m_preso = true;
            } else if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier))
                m_preso = m_app->_on_tree_click(m);
            else if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ShiftModifier))
                m_preso = m_app->_on_tree_shift_click(m);
            return m_preso;
        }
        case QEvent::MouseButtonRelease:
            if (m_preso) {
                m_preso = false;
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick: {
            // A double-click on a row puts the cursor in the panel's first entry.
            auto* m = static_cast<QMouseEvent*>(e);
            // Qt sends this event in place of the second press. Modifiers are not tested here, so
            // a Ctrl+double-click on the "n" column toggles the queue once, at its first press,
            // and then moves the focus.
            if (m->button() == Qt::LeftButton && m_app->tree->indexAt(m->position().toPoint()).isValid()
                && !m_app->_ep_entries.empty()) {
                QLineEdit* primo = m_app->_ep_entries.front().second;
                primo->setFocus(Qt::MouseFocusReason);
                primo->selectAll();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    LudranoApp* m_app;
    bool m_preso = false;
};

} // namespace

// Needs the grid, the buttons and the edit panel already built, and must run once: a second call
// would double the connections, and one press of a panel button would run its method twice.
void LudranoApp::_collega_modifica()
{
    // Installed on the viewport because a scroll area receives its mouse events there, and because
    // indexAt() expects viewport coordinates.
    tree->viewport()->installEventFilter(new ClicGriglia(this));
    connect(btn_sel_tutti, &QPushButton::clicked, this, [this] { _seleziona_tutti_visibili(); });
    connect(btn_desel, &QPushButton::clicked, this, [this] { _deseleziona_qso(); });
    connect(btn_vedi_coda, &QPushButton::clicked, this, [this] { apri_coda_export(); });
    connect(btn_esporta_sel, &QPushButton::clicked, this, [this] { _menu_esporta_selezione(); });
    const std::pair<const char*, void (LudranoApp::*)()> pannello[] = {
        {"ep_applica", &LudranoApp::_ep_applica},       {"ep_duplica", &LudranoApp::_ep_duplica},
        {"ep_su", &LudranoApp::_ep_su},                 {"ep_giu", &LudranoApp::_ep_giu},
        {"ep_elimina", &LudranoApp::_ep_elimina},       {"ep_colonna", &LudranoApp::_ep_colonna},
        {"ep_normalizza", &LudranoApp::_ep_normalizza}, {"dist_calc_from_qso", &LudranoApp::_ep_calcola_distanza},
    };
    // Panel buttons are found by object name. A name with no button is skipped without a message,
    // so renaming a button in the panel unhooks it silently.
    for (const auto& [nome, metodo] : pannello)
        if (auto* b = _edit_panel->findChild<QPushButton*>(QString::fromLatin1(nome)))
            connect(b, &QPushButton::clicked, this, metodo);
    // The panel stays on its contact through every change of the log, and empties when it goes.
    connect(this, &LudranoApp::log_cambiato, this, &LudranoApp::_ep_segui_log);
    connect(this, &LudranoApp::log_sostituito, this, &LudranoApp::_ep_segui_log);
    // _dove_log compares this count with the one it captured, which is how a command begun on the
    // old log learns that the log was replaced.
    connect(this, &LudranoApp::log_sostituito, this, [this] { ++m_log_sostituiti; });
}

// Returns true when the click was used, and the event filter then withholds it from the grid.
// False leaves the press to the grid's normal handling.
bool LudranoApp::_on_tree_click(QMouseEvent* e)
{
    const QModelIndex idx = tree->indexAt(e->position().toPoint());
    if (!idx.isValid())
        return false;
    const QString col = id_colonna(idx);
    // The id is a position in the active list, not the row on screen: after a sort, row 0 may
    // carry id 41 and stands for attivi[41].
    const int id = m_model->id_riga(idx.row());
    const QsoList& attivi = _qsos_attivi();
    if (col == u"n") {
        // An id outside the active list changes nothing in the queue, yet the press is still taken
        // and the row remembered. The toggle's result is the new state, which the model then
        // marks.
        if (id >= 0 && id < attivi.size())
            m_model->segna_coda(id, _toggle_coda_export(attivi[id]));
        _ultima_riga_toggle = id;
        _aggiorna_indicatore_selezione();
        return true;
    }
    if (!colonne_filtro().contains(col))
        return false;
    // The search uses the text on display, so an empty cell or the dash is refused here; otherwise
    // the dash would be looked for as a field value.
    const QString testo = idx.data(Qt::DisplayRole).toString();
    if (testo.isEmpty() || testo == u"—")
        return false;

    // A quick filter always starts from the whole log, whatever filter was in force.
    qsos_filtrati = filtro_rapido(qsos_caricati, col, testo);
    // The text and column are kept besides the result, so that _contatti_in_vista can repeat the
    // same filter on the log as it stands later.
    _filtro_in_vista = {DescrizioneFiltro::Rapido, testo, col};
    _aggiorna_tree(); // which writes the filter line
    return true;
}

bool LudranoApp::_on_tree_shift_click(QMouseEvent* e)
{
    const QModelIndex idx = tree->indexAt(e->position().toPoint());
    if (!idx.isValid() || id_colonna(idx) != u"n")
        return false;
    const int id = m_model->id_riga(idx.row());
    const QsoList& attivi = _qsos_attivi();
    // With no anchor, or an anchor that has no row in the grid any more, Shift+click acts on the
    // clicked contact alone, toggling it as Ctrl+click does.
    if (!_ultima_riga_toggle || m_model->riga_di(*_ultima_riga_toggle) < 0) {
        if (id >= 0 && id < attivi.size())
            m_model->segna_coda(id, _toggle_coda_export(attivi[id]));
    } else {
        // A range only adds, over positions in the active list (not rows as sorted on screen).
        const int lo = std::min(*_ultima_riga_toggle, id), hi = std::max(*_ultima_riga_toggle, id);
        // With the anchor at 7 and the click on 3, positions 3 to 7 are added, both ends included.
        // The size test matters when the anchor lies beyond a list that has become shorter.
        for (int i = lo; i <= hi && i < attivi.size(); ++i) {
            _aggiungi_coda_export(attivi[i]);
            m_model->segna_coda(i, true);
        }
    }
    // The clicked row becomes the next anchor: after a range from 7 to 3, a Shift+click on 10
    // covers 3 to 10.
    _ultima_riga_toggle = id;
    _aggiorna_indicatore_selezione();
    return true;
}

void LudranoApp::_on_tree_right_click(QMouseEvent* e)
{
    const QModelIndex idx = tree->indexAt(e->position().toPoint());
    if (!idx.isValid())
        return;
    // Any wider selection is dropped first, so the selected row is the one the menu acts on.
    tree->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int id = m_model->id_riga(idx.row());
    if (id < 0 || id >= _qsos_attivi().size())
        return;
    // The menu's parent is the window, which would keep every menu until it closed. The pointer
    // deletes it here, after exec() has returned and the chosen action has run.
    const std::unique_ptr<QMenu> menu(_menu_contestuale(id));
    menu->exec(e->globalPosition().toPoint());
}

// Builds the menu without showing it; the caller deletes it. The position must be inside the
// active list, which _on_tree_right_click checks beforehand.
QMenu* LudranoApp::_menu_contestuale(int posizione)
{
    // The contact itself, taken as the menu is built: a datagram or a timer may reshape the
    // list while the menu is up, and the entries must still reach the row that was clicked.
    const QsoPtr record = _qsos_attivi().at(posizione);
    // Copied into the actions, so a later edit of the contact does not change what they look up.
    // When empty, the lookup entries are disabled and the title shows "?".
    const QString call = record->get(u"call").trimmed().toUpper();
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("menu_contestuale"));
    m->setTearOffEnabled(false);
    QAction* manager = m->addAction(QStringLiteral("🔍 Cerca QSL Manager per %1  [QM7DIR]")
                                        .arg(call.isEmpty() ? QStringLiteral("?") : call));
    manager->setEnabled(!call.isEmpty());
    connect(manager, &QAction::triggered, this, [this, call, record] { _cerca_qsl_manager(call, record); });
    QAction* hamqth = m->addAction(QStringLiteral("📡 Info stazione  [HamQTH]"));
    hamqth->setEnabled(!call.isEmpty());
    connect(hamqth, &QAction::triggered, this, [this, call, record] { _cerca_hamqth(call, record); });
    m->addSeparator();
    connect(m->addAction(T("menu_copia_call")), &QAction::triggered, this, [call] {
        QClipboard* c = QApplication::clipboard();
        c->clear();
        c->setText(call);
    });
    QAction* qrz = m->addAction(QStringLiteral("🌐 Apri su QRZ.com"));
    qrz->setEnabled(!call.isEmpty());
    connect(qrz, &QAction::triggered, this, [this, call] {
        // The callsign is one path segment, whatever characters an imported file gave it.
        QUrl u;
        u.setScheme(QStringLiteral("https"));
        u.setHost(QStringLiteral("www.qrz.com"));
        // "N0CALL/P" is encoded as "N0CALL%2FP", so its slash does not start a new segment.
        // StrictMode reads that as already encoded; the default mode would take the percent sign
        // literally and encode it again.
        u.setPath(QStringLiteral("/db/") + QString::fromLatin1(QUrl::toPercentEncoding(call)), QUrl::StrictMode);
        _apri_url(u.toString(QUrl::FullyEncoded));
    });
    return m;
}

void LudranoApp::_rimuovi_filtro_rapido()
{
    // The search box is emptied as well, so it does not go on showing a text that no longer
    // filters anything.
    entry_search->clear();
    _azzera_filtro();
}

// Compares the pointers, not the fields: two contacts with identical data are separate entries.
// Gives the queue position, or -1 when absent.
int LudranoApp::_trova_in_coda(const QsoPtr& qso) const
{
    for (int i = 0; i < _coda_export.size(); ++i)
        if (_coda_export[i] == qso)
            return i;
    return -1;
}

bool LudranoApp::_aggiungi_coda_export(const QsoPtr& qso)
{
    if (_trova_in_coda(qso) >= 0)
        return false;
    _coda_export.append(qso);
    return true;
}

// Returns the new state, true when the contact is now queued. Additions go to the end, so the
// queue keeps the order in which contacts were picked.
bool LudranoApp::_toggle_coda_export(const QsoPtr& qso)
{
    const int i = _trova_in_coda(qso);
    if (i < 0) {
        _coda_export.append(qso);
        return true;
    }
    _coda_export.removeAt(i);
    return false;
}

void LudranoApp::_rimuovi_da_coda(const QsoPtr& qso)
{
    const int i = _trova_in_coda(qso);
    if (i >= 0) {
        _coda_export.removeAt(i);
        m_model->aggiorna_coda(_coda_export);
    }
    _aggiorna_indicatore_selezione();
}

void LudranoApp::_seleziona_tutti_visibili()
{
    const QsoList& attivi = _qsos_attivi();
    // A set of pointers replaces _trova_in_coda here: with thousands of rows against a queue as
    // long, scanning the queue for each row would take millions of comparisons.
    QSet<const Qso*> gia;
    for (const QsoPtr& q : _coda_export)
        gia.insert(q.get());
    for (const QsoPtr& q : attivi)
        if (!gia.contains(q.get())) {
            _coda_export.append(q);
            gia.insert(q.get());
        }
    m_model->aggiorna_coda(_coda_export);
    // The anchor moves to the last position, 119 in a list of 120, so a following Shift+click
    // ranges from there.
    if (!attivi.isEmpty())
        _ultima_riga_toggle = static_cast<int>(attivi.size()) - 1;
    _aggiorna_indicatore_selezione();
}

void LudranoApp::_deseleziona_qso()
{
    _coda_export.clear();
    m_model->aggiorna_coda(_coda_export);
    // Without an anchor the next Shift+click toggles one row instead of filling a range from a
    // forgotten one.
    _ultima_riga_toggle.reset();
    _aggiorna_indicatore_selezione();
}

// To be called after every change to the queue: the count and the enabled buttons are set only
// from its size at this moment.
void LudranoApp::_aggiorna_indicatore_selezione()
{
    const qsizetype n = _coda_export.size();
    lbl_selezione->setText(n > 0 ? QStringLiteral("📋 %1 in coda").arg(n) : QString());
    for (QPushButton* b : {btn_esporta_sel, btn_desel, btn_vedi_coda})
        b->setEnabled(n > 0);
    // The delete button also serves the grid's selection.
    btn_elimina_sel->setEnabled(n > 0 || !_last_tree_sel.isEmpty());
}

QsoList LudranoApp::_qsos_da_selezione() const
{
    return _coda_export;
}

void LudranoApp::apri_coda_export()
{
    if (_coda_export.isEmpty())
        return;
    CodaExportDialog d(this);
    d.exec();
}

// The caller deletes the menu. Each action holds its own copy of the list, so emptying the queue
// after the export, or changing it before, does not alter what is exported.
QMenu* LudranoApp::_crea_menu_esporta(const QsoList& records)
{
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("menu_esporta_selezione"));
    m->setTearOffEnabled(false);
    const QString n = QString::number(records.size());
    const auto voce = [&](const char* nome, const char* testo, void (LudranoApp::*esporta)(std::optional<QsoList>)) {
        QAction* a = m->addAction(QString::fromUtf8(testo).arg(n));
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, [this, records, esporta] {
            // The queue is spent by its export, whatever its end (a cancelled dialog too).
            const auto svuota = qScopeGuard([this] { _deseleziona_qso(); });
            (this->*esporta)(records);
        });
    };
    voce("esporta_pdf", "📄 PDF  (%1 QSO)", &LudranoApp::processa_e_salva);
    voce("esporta_csv", "📊 CSV  (%1 QSO)", &LudranoApp::esporta_csv);
    voce("esporta_excel", "📗 Excel  (%1 QSO)", &LudranoApp::esporta_excel);
    voce("esporta_html", "🌐 HTML  (%1 QSO)", &LudranoApp::esporta_html);
    m->addSeparator();
    voce("esporta_adif", "💾 ADIF  (%1 QSO)", &LudranoApp::salva_adif);
    return m;
}

void LudranoApp::_menu_esporta_selezione(QWidget* ancora)
{
    // Taken before the menu opens, so the number in the entries and the contacts exported agree
    // even if the queue changes meanwhile.
    const QsoList records = _qsos_da_selezione();
    if (records.isEmpty())
        return;
    QWidget* sotto = ancora ? ancora : btn_esporta_sel;
    const std::unique_ptr<QMenu> menu(_crea_menu_esporta(records));
    menu->exec(sotto->mapToGlobal(sotto->rect().bottomLeft()));
}

ContattiDelComando::Dove LudranoApp::_dove_log()
{
    // If the count was 3 when this was made and a replacement raises it to 4, the function gives
    // null from then on. Ordinary edits leave the count alone, and the current log is returned.
    return [this, n = m_log_sostituiti]() -> const QsoList* { return n == m_log_sostituiti ? &qsos_caricati : nullptr; };
}

// Gives a rule for finding the contacts, not a finished list. The filters capture their text by
// value and work on the log they are handed, so changing the view later does not affect a command
// already begun.
ContattiDelComando LudranoApp::_contatti_in_vista()
{
    // As the grid shows the view: a filter that matched nothing shows the whole log.
    const auto come_la_griglia = [this](ContattiDelComando::Filtro f) {
        return ContattiDelComando::filtrati(_dove_log(), [f = std::move(f)](const QsoList& log) {
            QsoList vista = f(log);
            return vista.isEmpty() ? log : vista;
        });
    };
    const DescrizioneFiltro& f = _filtro_in_vista;
    if (f.tipo == DescrizioneFiltro::Ricerca)
        return come_la_griglia([testo = f.testo](const QsoList& log) { return cerca_qso(log, testo); });
    if (f.tipo == DescrizioneFiltro::Rapido)
        return come_la_griglia(
            [colonna = f.colonna, testo = f.testo](const QsoList& log) { return filtro_rapido(log, colonna, testo); });
    // An empty filtered list, or one as long as the log, counts as no filter: 500 filtered out of
    // 500 loaded means the whole log.
    if (qsos_filtrati.isEmpty() || qsos_filtrati.size() == qsos_caricati.size())
        return ContattiDelComando::tutti(_dove_log());
    // The filter window and the sidebar chose these records: those still in the log.
    return come_la_griglia([vista = qsos_filtrati](const QsoList& log) {
        // Of 12 records chosen, 2 since removed from the log end up in fuori and the other 10
        // remain.
        const QsoList fuori = non_nel_log(log, vista);
        return fuori.isEmpty() ? vista : duplicati::senza(vista, fuori);
    });
}

ContattiDelComando LudranoApp::_contatti_del_comando(std::optional<QsoList> scelti)
{
    // A list that is present counts as the choice, even an empty one; only its absence falls back
    // to the view.
    return scelti ? ContattiDelComando::scelti(_dove_log(), std::move(*scelti)) : _contatti_in_vista();
}

// Settles the contacts once the dialogs are over. When the log has been replaced, a pending write
// confirmation is closed as not written, the operator is told, and the caller must stop.
std::optional<QsoList> LudranoApp::_contatti_alla_conferma(QWidget* sopra, const ContattiDelComando& contatti,
                                                           const std::optional<ScritturaConfermata>& conferma)
{
    std::optional<QsoList> lista = contatti.risolvi();
    if (!lista) {
        if (conferma)
            _scrittura_conclusa(*conferma, false);
        prompts().warning(sopra, T("attenzione"), T("log_cambiato_nulla_scritto"));
    }
    return lista;
}

} // namespace ludrano
