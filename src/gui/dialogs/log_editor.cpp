/*
 * Shows the contacts of a log in a table and lets the user edit, delete, copy, reorder, normalize,
 * import and export them. The window works on one of two lists, chosen by log(): the main window's
 * log, or the records of a file opened in the editor itself. ModelloEditorLog holds its own
 * ordered copy of the record pointers, so edits go to the shared records and to log(), and
 * ricarica_tree brings the table back into line. Commands that add, remove or move records call
 * prima_di_cambiare before touching the list and fine_modifica after it. Whatever waits on a
 * dialog checks with ancora_presenti, before it writes, that its records are still in the list.
 */
#include "gui/dialogs/log_editor.h"

#include "config.h"
#include "core/adif.h"
#include "core/lettori_log.h"
#include "core/normalizzazione.h"
#include "core/validazione_campi.h"
#include "gui/dialogs/esporta_cabrillo.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"
#include "gui/widgets/riga_a_capo.h"
#include "gui/widgets/tooltip.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace ludrano {

namespace {

// A field name as the records spell it, in lower case, with the pixel width of its column.
struct Principale {
    const char* campo;
    int larghezza;
};
// The main columns, in their order, with their widths.
constexpr Principale PRINCIPALI[] = {
    {"call", 80},          {"qso_date", 80},      {"time_on", 60},          {"time_off", 60},
    {"band", 50},          {"freq", 80},          {"mode", 60},             {"submode", 60},
    {"rst_sent", 55},      {"rst_rcvd", 55},      {"country", 110},         {"gridsquare", 80},
    {"cqz", 40},           {"ituz", 40},          {"cont", 40},             {"station_callsign", 100},
    {"operator", 80},      {"my_gridsquare", 80}, {"qsl_sent", 60},         {"qsl_rcvd", 60},
    {"qslsdate", 80},      {"lotw_qsl_sent", 70}, {"lotw_qsl_rcvd", 80},    {"lotw_qslsdate", 90},
    {"lotw_qslrdate", 90}, {"eqsl_qsl_sent", 70}, {"eqsl_qsl_rcvd", 80},    {"sat_name", 80},
    {"sat_mode", 70},      {"prop_mode", 70},     {"name", 90},             {"comment", 140},
    {"notes", 140},        {"tx_pwr", 60},        {"distance", 70},
};
// Fields that get no column even when records carry them; colonne_per takes them out before it
// orders the rest.
constexpr const char* ESCLUSI[] = {"adif_ver", "programid", "programversion", "created_timestamp"};

const QString kAttenzione = QStringLiteral("Attenzione");

// Builds a button whose `larghezza` is a minimum: a translated text that needs more room widens
// it. With 90 asked for and a size hint of 120, the button is at least 120 wide.
QPushButton* pulsante(QWidget* parent, const QString& nome, const QString& testo, int larghezza, const char* colore)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setFixedHeight(28);
    b->setStyleSheet(foglio_pulsante(tema_scuro(), uguale(colore), uguale(colore), uguale("white"), 9));
    // The style sheet's font counts in sizeHint only once the style has been applied, so this has
    // to come before the width is measured.
    b->ensurePolished();
    b->setMinimumWidth(std::max(larghezza, b->sizeHint().width()));
    return b;
}

// The green confirming button and the grey Cancel of a small window, side by side at its
// foot; Cancel rejects the window. Returns the confirming button.
QPushButton* pulsanti_conferma(QDialog& d, QVBoxLayout* lay, const char* chiave)
{
    auto* riga = new QHBoxLayout;
    // The key serves both as the object name, by which the button can be found, and as the key of
    // its translated text.
    QPushButton* ok = pulsante(&d, QString::fromLatin1(chiave), T(chiave), 90, "#276749");
    QPushButton* annulla = pulsante(&d, QStringLiteral("cm_annulla"), T("cm_annulla"), 90, "#718096");
    riga->addWidget(ok);
    riga->addWidget(annulla);
    lay->addLayout(riga);
    QObject::connect(annulla, &QPushButton::clicked, &d, &QDialog::reject);
    // The confirming button is left unconnected, because each caller checks its own input before
    // it accepts the window.
    return ok;
}

// A typed value that is no valid value of its field is refused with a box over `sopra`.
bool valore_accettato(QWidget* sopra, FieldId id, const QString& valore)
{
    // An empty message means that the value is valid. The column heading goes along with the field
    // name, so the user reads the name seen in the table.
    const QString err = errore_campo(field_name(id), valore, ModelloEditorLog::intestazione(id));
    if (err.isEmpty())
        return true;
    prompts().warning(sopra, kAttenzione, err);
    return false;
}

} // namespace

// --- the grid ---

void ModelloEditorLog::reimposta(const QsoList& righe)
{
    // A model reset makes the view drop its selection and current row; ricarica_tree therefore
    // notes the selection before calling this.
    beginResetModel();
    m_righe = righe;
    endResetModel();
}

// Takes the list by value and moves it in. Cell texts are looked up through these ids at each
// request, so the rows need no change when the columns do.
void ModelloEditorLog::imposta_colonne(std::vector<FieldId> colonne)
{
    beginResetModel();
    m_colonne = std::move(colonne);
    endResetModel();
}

// Reorders only the model's own list, not the log. Values compare as lower-case text, so "100"
// comes before "20"; a column outside the range is ignored.
void ModelloEditorLog::ordina(int col)
{
    if (col < 0 || col >= static_cast<int>(m_colonne.size()))
        return;
    const FieldId id = m_colonne[col];
    // Each key is worked out once per record here rather than at every comparison of the sort.
    std::vector<std::pair<QString, QsoPtr>> chiavi;
    chiavi.reserve(m_righe.size());
    for (const QsoPtr& q : m_righe)
        chiavi.emplace_back(q->view(id).trimmed().toString().toLower(), q);
    // A stable sort leaves records with equal keys in their present order, so sorting by band and
    // then by mode keeps the bands in order within each mode.
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    beginResetModel();
    for (qsizetype i = 0; i < m_righe.size(); ++i)
        m_righe[i] = chiavi[i].second;
    endResetModel();
}

// Finds a record by its address, not by its values, so two contacts with the same data are told
// apart. Returns -1 when the record is not shown.
int ModelloEditorLog::riga_di(const Qso* q) const
{
    for (qsizetype i = 0; i < m_righe.size(); ++i)
        if (m_righe[i].get() == q)
            return static_cast<int>(i);
    return -1;
}

// Both indexes must be in range, as no check is made here. The text is trimmed for display only;
// the record keeps its exact value.
QString ModelloEditorLog::testo(int riga, int col) const
{
    return m_righe[riga]->view(m_colonne[col]).trimmed().toString();
}

// A field gets a column when at least one record has it; an empty log gives no columns. The known
// fields come first in the order of PRINCIPALI, then the others by name.
std::vector<FieldId> ModelloEditorLog::colonne_per(const QsoList& log)
{
    QSet<FieldId> presenti;
    for (const QsoPtr& q : log)
        for (int i = 0; i < q->size(); ++i)
            presenti.insert(q->id_at(i));
    for (const char* e : ESCLUSI)
        presenti.remove(field_id(QString::fromLatin1(e)));
    std::vector<FieldId> colonne;
    for (const Principale& p : PRINCIPALI) {
        const FieldId id = field_id(QString::fromLatin1(p.campo));
        // remove() tells whether the field was there and takes it out in the same step, so what
        // stays in the set afterwards is exactly the fields without a fixed place.
        if (presenti.remove(id))
            colonne.push_back(id);
    }
    std::vector<FieldId> altri(presenti.begin(), presenti.end());
    // A QSet has no defined order; without this sort the extra columns could change places from
    // one run to the next.
    std::sort(altri.begin(), altri.end(), [](FieldId a, FieldId b) { return field_name(a) < field_name(b); });
    colonne.insert(colonne.end(), altri.begin(), altri.end());
    return colonne;
}

// Turns a field name into its heading: "qso_date" becomes "QSO DATE".
QString ModelloEditorLog::intestazione(FieldId id)
{
    return field_name(id).toUpper().replace(u'_', u' ');
}

int ModelloEditorLog::larghezza(FieldId id)
{
    const QString& nome = field_name(id);
    // A field outside the table gets 8 pixels per letter and at least 60: "contest_id" has 10
    // letters and gets 80, "srx" would get 24 and so gets 60. A width in PRINCIPALI replaces this,
    // even a smaller one such as 40 for "cqz".
    int w = std::max(60, 8 * static_cast<int>(nome.size()));
    for (const Principale& p : PRINCIPALI)
        if (nome == QLatin1String(p.campo))
            w = p.larghezza;
    return std::max(36, w);
}

int ModelloEditorLog::rowCount(const QModelIndex& parent) const
{
    // The rows have no children. A valid parent must give 0, or the tree view would take each row
    // for the root of another full table.
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloEditorLog::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_colonne.size());
}

// Reads the record anew at each request and keeps no cached text, which is why segui_log can show
// changed values with a plain repaint.
QVariant ModelloEditorLog::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return testo(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Odd rows get the lighter background, even ones the near-black of the grid itself.
        return QColor(index.row() % 2 ? 0x1A2132 : 0x0D0D0D);
    case Qt::ForegroundRole:
        return QColor(0xE2E8F0);
    default:
        return {};
    }
}

QVariant ModelloEditorLog::headerData(int section, Qt::Orientation o, int role) const
{
    // The section is checked against the columns because a header can ask while the columns are
    // being replaced.
    if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_colonne.size()))
        return {};
    if (role == Qt::DisplayRole)
        return intestazione(m_colonne[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

// --- the window ---

LogEditor::LogEditor(LudranoApp* app)
    : QWidget(app, Qt::Window)
    , m_app(app)
{
    setObjectName(QStringLiteral("log_editor"));
    // Closing the window deletes it. Callbacks that may run later hold a QPointer to the editor
    // for this reason, and test it first.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1200, 600);
    setMinimumSize(800, 400);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    // The buttons go on to a second row when the window is too narrow for all of them, so
    // that none is drawn over its neighbour.
    auto* barra = new RigaACapo(nullptr, 6);
    m_conteggio = new QLabel(this);
    m_conteggio->setObjectName(QStringLiteral("conteggio"));
    m_conteggio->setStyleSheet(QStringLiteral("font-weight:bold;font-size:12pt;"));
    lay->addWidget(m_conteggio); // on its own line, so that the buttons keep their texts whole

    // One toolbar button: its text key, its tooltip key (null for none), its minimum width, its
    // colour and the method that a click runs.
    struct Voce {
        const char* chiave;
        const char* tip;
        int larghezza;
        const char* colore;
        void (LogEditor::*azione)();
    };
    const Voce voci[] = {
        {"editor_modifica", "tip_modifica", 90, "#2B6CB0", &LogEditor::modifica_cella},
        {"editor_cancella", "tip_cancella", 90, "#C05621", &LogEditor::cancella_righe},
        {"editor_duplica", "tip_duplica", 90, "#4A5568", &LogEditor::duplica_riga},
        {"editor_colonna", "tip_colonna", 90, "#2C7A7B", &LogEditor::modifica_colonna},
        {"editor_normalizza", "tip_normalizza", 100, "#4A5568", &LogEditor::normalizza_adif},
        {"editor_su", "tip_su", 55, "#276749", &LogEditor::sposta_su},
        {"editor_giu", "tip_giu", 55, "#276749", &LogEditor::sposta_giu},
        {"editor_applica", "tip_applica", 80, "#4A5568", &LogEditor::salva_modifiche},
        {"editor_esporta", "tip_esporta_sel", 100, "#276749", &LogEditor::esporta_selezionati},
        {"editor_cbr", "tip_cbr", 100, "#4A5568", &LogEditor::esporta_cabrillo},
        {"dv_import_cbr", nullptr, 90, "#2B6CB0", &LogEditor::importa_cabrillo_editor},
        {"editor_apri_file", "tip_editor_apri_file", 90, "#2B6CB0", qOverload<>(&LogEditor::apri_file)},
        {"editor_salva_file", "tip_editor_salva_file", 90, "#276749", &LogEditor::salva_file},
    };
    for (const Voce& v : voci) {
        QPushButton* b = pulsante(this, QString::fromLatin1(v.chiave), T(v.chiave), v.larghezza, v.colore);
        if (v.tip)
            _tip(b, T(v.tip));
        connect(b, &QPushButton::clicked, this, v.azione);
        barra->addWidget(b);
        // These two buttons are kept because their enabled state follows the source: Apply belongs
        // to the log, Save to an opened file.
        if (v.azione == &LogEditor::salva_modifiche)
            m_applica = b;
        if (v.azione == &LogEditor::salva_file)
            m_salva = b;
    }
    // Stays off until fine_modifica reports a change to a file opened in the editor.
    m_salva->setEnabled(false);
    barra->aggiungi_spinta();
    QPushButton* chiudi_b = pulsante(this, QStringLiteral("editor_chiudi"), T("editor_chiudi"), 80, "#718096");
    _tip(chiudi_b, T("tip_chiudi"));
    connect(chiudi_b, &QPushButton::clicked, this, &LogEditor::chiudi);
    esc_chiude(this, [this] { chiudi(); }); // asks about unsaved changes, as the button does
    barra->addWidget(chiudi_b);
    lay->addLayout(barra);

    m_model = new ModelloEditorLog(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("Prv.Treeview"));
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemsExpandable(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are not edited in place; modifica_cella and modifica_colonna do it in dialogs, where a
    // value is checked before it is written.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setTabKeyNavigation(false); // Tab leaves a read-only grid
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tree->setModel(m_model);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setSortIndicatorShown(false);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    m_tree->setStyleSheet(QStringLiteral(
        "QTreeView{background:#0D0D0D;color:#E2E8F0;font-family:Arial;font-size:9pt;}"
        "QTreeView::item{height:22px;}"
        "QTreeView::item:selected{background:#2B6CB0;color:white;}"
        "QHeaderView::section{background:#1A365D;color:white;font-family:Arial;font-size:9pt;font-weight:bold;}"));
    // A click on a heading goes to the main window, with this editor and the column, not straight
    // to ordina.
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, [this](int col) { m_app->_sort_preview(this, col); });
    lay->addWidget(m_tree, 1);

    imposta_colonne();
    ricarica_tree();
    aggiorna_titolo();

    // A log opened underneath: the editor shows that log, with no edit of the old one pending.
    connect(m_app, &LudranoApp::log_sostituito, this, [this] {
        // An editor that shows a file of its own has nothing to do with the main log, so a new log
        // leaves its records and its pending changes alone.
        if (su_file())
            return;
        m_modificato = false;
        imposta_colonne();
        ricarica_tree();
        aggiorna_titolo();
    });
    // Every other change of the log (a delete, an undo, an import, a new contact, a column
    // set elsewhere): the rows, the count and the title are those of the log.
    connect(m_app, &LudranoApp::log_cambiato, this, &LogEditor::segui_log);
}

// Gives the live list, not a copy, so changes through the reference reach the log or the file's
// records directly. Which list it is depends on su_file() at the moment of the call.
QsoList& LogEditor::log()
{
    return su_file() ? m_propri : m_app->qsos_caricati;
}

// Works out the columns again from the present records. ricarica_tree refreshes rows only, so a
// field new to the log shows up only after this call.
void LogEditor::imposta_colonne()
{
    m_model->imposta_colonne(ModelloEditorLog::colonne_per(log()));
    for (int c = 0; c < m_model->columnCount(); ++c)
        // A heading wider than its column's width widens it rather than being cut.
        m_tree->setColumnWidth(c, std::max(ModelloEditorLog::larghezza(m_model->colonne()[c]),
                                           m_tree->header()->sectionSizeHint(c)));
}

// The file name without its folder, or "ADIF" for a log that has no file yet.
QString LogEditor::nome_sorgente() const
{
    const QString& path = su_file() ? m_file : m_app->filepath;
    return path.isEmpty() ? QStringLiteral("ADIF") : QFileInfo(path).fileName();
}

// Brings the rows and the count back to log(), in its order, which replaces any order that ordina
// gave the model. Records that were selected and are still there stay selected, wherever they have
// moved.
void LogEditor::ricarica_tree()
{
    // The selection is kept as record addresses, because row numbers mean nothing once rows have
    // been added, removed or moved.
    QSet<const Qso*> scelti;
    for (const QsoPtr& q : selezionati())
        scelti.insert(q.get());
    // Keeps the list as it is in the log, apart from the model's order, so that segui_log compares
    // against the log and not against a sorted table.
    m_mostrati = log();
    m_model->reimposta(m_mostrati);
    m_conteggio->setText(QStringLiteral("%1 QSO — %2").arg(log().size()).arg(nome_sorgente()));
    if (scelti.isEmpty())
        return;
    // One range per run of selected rows: a selection of thousands stays cheap.
    QItemSelection sel;
    const int colonne = m_model->columnCount();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (!scelti.contains(m_model->record(r).get()))
            continue;
        // Extends the run while the next row is selected too. With rows 2, 3, 4 and 9 selected,
        // the first pass covers 2 to 4 and the loop goes on from 5, giving two ranges in all.
        int fine = r;
        while (fine + 1 < m_model->rowCount() && scelti.contains(m_model->record(fine + 1).get()))
            ++fine;
        sel.select(m_model->index(r, 0), m_model->index(fine, std::max(0, colonne - 1)));
        r = fine;
    }
    m_tree->selectionModel()->select(sel, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void LogEditor::segui_log()
{
    if (su_file())
        return;
    // The lists compare by record pointer and position. An added, removed or moved record makes
    // them differ and reloads the table; a new value in a record does not.
    if (log() != m_mostrati)
        ricarica_tree();
    else
        m_tree->viewport()->update(); // only values changed: the cells read them again
    aggiorna_titolo();
}

// The asterisk marks changes not yet applied or saved, so this has to follow each change of
// m_modificato.
void LogEditor::aggiorna_titolo()
{
    QString t = QStringLiteral("%1 — %2 (%3 QSO)").arg(T("preview_titolo"), nome_sorgente()).arg(log().size());
    if (m_modificato)
        t += QStringLiteral(" *");
    setWindowTitle(t);
}

void LogEditor::ordina(int col)
{
    m_model->ordina(col);
}

QsoList LogEditor::selezionati() const
{
    QList<int> righe;
    for (const QModelIndex& i : m_tree->selectionModel()->selectedRows())
        righe.append(i.row());
    // The selection model gives rows in the order of its ranges, not of the table. Sorting makes
    // callers, such as the export, take the records from top to bottom.
    std::sort(righe.begin(), righe.end());
    QsoList out;
    for (int r : righe)
        out.append(m_model->record(r));
    return out;
}

// Returns null for no row as well as for several. With `avvisa` false it does so without a
// message, as the move buttons want.
QsoPtr LogEditor::unico_selezionato(bool avvisa)
{
    const QsoList sel = selezionati();
    if (sel.size() == 1)
        return sel.first();
    if (avvisa)
        prompts().warning(this, kAttenzione, QStringLiteral("Seleziona esattamente una riga."));
    return {};
}

// To be asked just before writing, since a dialog or another window may have changed the list
// since the records were chosen. On false the user has been told and the caller must write
// nothing.
bool LogEditor::ancora_presenti(const QsoList& qsos)
{
    if (non_nel_log(log(), qsos).isEmpty())
        return true;
    prompts().warning(this, kAttenzione,
                      qsos.size() == 1 ? QStringLiteral("Il QSO selezionato non è più nel log: nessuna modifica scritta.")
                                       : T("log_cambiato_nulla_scritto"));
    // The table still shows records that have gone; reloading keeps the user from choosing them
    // again.
    ricarica_tree();
    return false;
}

// Notes whether the main window shows the whole log or a filtered part. It must run before the
// list changes: with 100 contacts all shown, a duplicate makes 101 against 100, and the view would
// look filtered.
void LogEditor::prima_di_cambiare()
{
    m_vista_completa = !su_file() && m_app->qsos_filtrati == m_app->qsos_caricati;
}

// Closes a change. `struttura` is true when records may have been added, removed or moved, and
// false when only values changed; the main window is told this together with what
// prima_di_cambiare noted.
void LogEditor::fine_modifica(bool struttura)
{
    // Comes before the main window is told, so that a change signal that follows finds m_mostrati
    // already equal to the log and only repaints.
    ricarica_tree();
    m_modificato = true;
    aggiorna_titolo();
    if (su_file())
        m_salva->setEnabled(true);
    else
        m_app->_editor_log_cambiato(struttura, m_vista_completa);
}

// Makes this record the only selected and current row and scrolls to it; does nothing when it is
// not in the table.
void LogEditor::seleziona(const QsoPtr& q)
{
    const int r = m_model->riga_di(q.get());
    if (r < 0)
        return;
    m_tree->clearSelection();
    m_tree->selectionModel()->select(m_model->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_tree->setCurrentIndex(m_model->index(r, 0));
    m_tree->scrollTo(m_model->index(r, 0));
}

void LogEditor::modifica_cella()
{
    const QsoPtr q = unico_selezionato(true);
    if (!q)
        return;
    const QString call = q->view(u"call").trimmed().toString();
    QDialog d(this);
    d.setObjectName(QStringLiteral("modifica_qso"));
    d.setWindowTitle(QStringLiteral("Modifica QSO — %1").arg(call.isEmpty() ? QStringLiteral("?") : call));
    d.resize(500, 580);
    auto* lay = new QVBoxLayout(&d);
    auto* testa = new QLabel(QStringLiteral("Modifica campi QSO"), &d);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:12pt;"));
    lay->addWidget(testa);
    auto* scroll = new QScrollArea(&d);
    scroll->setFixedHeight(420);
    scroll->setWidgetResizable(true);
    auto* area = new QWidget(scroll);
    auto* form = new QFormLayout(area);
    // Each edit box is paired with its field id, so the values can be written back even if the
    // table's columns change meanwhile.
    std::vector<std::pair<FieldId, QLineEdit*>> voci;
    for (FieldId id : m_model->colonne()) {
        const QString valore = q->view(id).trimmed().toString();
        // Only fields that hold something are offered. A field empty in this record can be filled
        // through modifica_colonna with just this row selected.
        if (valore.isEmpty())
            continue;
        auto* l = new QLabel(ModelloEditorLog::intestazione(id), area);
        l->setFixedWidth(130);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("font-size:10pt;"));
        auto* e = new QLineEdit(valore, area);
        e->setObjectName(field_name(id));
        e->setFixedWidth(280);
        form->addRow(l, e);
        voci.emplace_back(id, e);
    }
    scroll->setWidget(area);
    lay->addWidget(scroll);
    QPushButton* salva = pulsanti_conferma(d, lay, "cm_salva");
    connect(salva, &QPushButton::clicked, &d, [&] {
        // The first value refused stops the check and leaves the window open with the typed texts
        // in place, so nothing is written until all of them are valid.
        for (const auto& [id, e] : voci)
            if (!valore_accettato(&d, id, e->text().trimmed()))
                return;
        d.accept();
    });
    // exec() runs its own event loop, in which the log can still change. The shared pointer keeps
    // the record alive, but not in the log, hence the check that follows.
    const bool ok = d.exec() == QDialog::Accepted;
    raise();
    activateWindow();
    if (!ok || !ancora_presenti({q}))
        return;
    bool cambiato = false;
    for (const auto& [id, e] : voci) {
        // Only what was changed is written: a value left as shown keeps its exact text.
        const QString nuovo = e->text().trimmed();
        if (nuovo != q->view(id).trimmed()) {
            q->set(id, nuovo);
            cambiato = true;
        }
    }
    // Saving without having changed a value leaves the log unmarked and the table as it was.
    if (cambiato)
        fine_modifica(false);
}

void LogEditor::cancella_righe()
{
    const QsoList sel = selezionati();
    if (sel.isEmpty()) {
        prompts().warning(this, kAttenzione, QStringLiteral("Seleziona almeno una riga."));
        return;
    }
    if (!prompts().ask_yes_no(this, QStringLiteral("Conferma"), QStringLiteral("Cancellare %1 QSO?").arg(sel.size())))
        return;
    // The question was a wait as well. If even one of the chosen records has gone meanwhile, none
    // is deleted.
    if (!ancora_presenti(sel))
        return;
    prima_di_cambiare();
    // A file's records are removed here, by address; those of the log go through the main window,
    // which owns that list.
    if (su_file()) {
        QSet<const Qso*> via;
        for (const QsoPtr& q : sel)
            via.insert(q.get());
        m_propri.removeIf([&](const QsoPtr& q) { return via.contains(q.get()); });
    } else
        m_app->_elimina_qsos(sel);
    fine_modifica(true);
}

void LogEditor::duplica_riga()
{
    const QsoPtr q = unico_selezionato(true);
    if (!q)
        return;
    QsoList& l = log();
    // Compares pointers, so it finds this very record even among contacts with equal data.
    const qsizetype i = l.indexOf(q);
    if (i < 0 && !ancora_presenti({q}))
        return;
    prima_di_cambiare();
    // The copy goes right below its original in the list: a record at 4 gets its copy at 5. It is
    // a new object, so searches by address tell the two apart.
    l.insert(i + 1, std::make_shared<Qso>(*q));
    fine_modifica(true);
}

void LogEditor::modifica_colonna()
{
    // The dialog keeps the field names and the records as they are now: the table's columns
    // and the log may be rebuilt by another window while it is open.
    const QsoList sel = selezionati();
    const QsoList tutti_i_qso = log();
    const std::vector<FieldId> colonne = m_model->colonne();
    if (colonne.empty())
        return;
    QDialog d(this);
    d.setObjectName(QStringLiteral("modifica_colonna"));
    d.setWindowTitle(QStringLiteral("Modifica colonna"));
    d.setFixedSize(420, 280);
    auto* lay = new QVBoxLayout(&d);
    auto* testa = new QLabel(T("dv_mod_colonna"), &d);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:12pt;"));
    lay->addWidget(testa);
    auto* form = new QFormLayout;
    auto* scelta = new QComboBox(&d);
    scelta->setObjectName(QStringLiteral("colonna"));
    for (FieldId id : colonne)
        scelta->addItem(ModelloEditorLog::intestazione(id));
    form->addRow(T("dv_colonna_lbl"), scelta);
    auto* valore = new QLineEdit(&d);
    valore->setObjectName(QStringLiteral("valore"));
    valore->setPlaceholderText(T("dv_nuovo_valore"));
    form->addRow(T("dv_valore_lbl"), valore);
    lay->addLayout(form);
    auto* tutti = new QRadioButton(T("dv_tutti_qso"), &d);
    tutti->setObjectName(QStringLiteral("tutti"));
    tutti->setChecked(true);
    auto* solo = new QRadioButton(QStringLiteral("Solo selezionati (%1)").arg(sel.size()), &d);
    solo->setObjectName(QStringLiteral("selezionati"));
    // With no row selected this choice cannot be taken, and "all" stays the only target.
    solo->setEnabled(!sel.isEmpty());
    lay->addWidget(tutti);
    lay->addWidget(solo);
    QPushButton* applica = pulsanti_conferma(d, lay, "editor_applica");
    connect(applica, &QPushButton::clicked, &d, [&] {
        // The list was filled from `colonne` in the same order, so its current index is also the
        // index of the field id.
        if (valore_accettato(&d, colonne[scelta->currentIndex()], valore->text()))
            d.accept();
    });
    const bool ok = d.exec() == QDialog::Accepted;
    raise();
    activateWindow();
    if (!ok)
        return;
    const FieldId id = colonne[scelta->currentIndex()];
    // "All" is the log as it is now, with the contacts that came while the dialog was open;
    // a contact it was opened on that has left the log stops it.
    const bool tutti_scelti = !solo->isChecked() || sel.isEmpty();
    // For "all", the records present when the window opened are checked. Opened on 50 contacts,
    // with 2 more arriving, it writes 52; if one of the 50 has gone, it writes none.
    if (!ancora_presenti(tutti_scelti ? tutti_i_qso : sel))
        return;
    const QsoList bersagli = tutti_scelti ? log() : sel;
    // The text goes into every target, including records that did not have the field, and replaces
    // what was there.
    for (const QsoPtr& q : bersagli)
        q->set(id, valore->text());
    fine_modifica(false);
    prompts().info(this, QStringLiteral("Fatto"),
                   QStringLiteral("Colonna %1 aggiornata su %2 QSO.").arg(field_name(id).toUpper()).arg(bersagli.size()));
}

// Works in two phases: the first corrects the records at once, the second asks the user through a
// dialog of the main window and reports back here when it has changed something.
void LogEditor::normalizza_adif()
{
    QsoList& l = log();
    prima_di_cambiare();
    const int n_sat = m_app->_correggi_banda_satellite(l);
    const normalizza::EsitoFase1 f1 = m_app->_normalizza_fase1_omogenizza(l);
    if (!su_file())
        m_app->_aggiorna_preview_vista();
    // The first phase is shown and marked as a change before the dialog opens, so it counts even
    // if the user gives up the second.
    fine_modifica(true);
    QPointer<LogEditor> io(this);
    m_app->_normalizza_fase2_dialogo(l, f1.campi, f1.n, this, [io] {
        // The editor may have been closed and deleted by the time the answer comes; the QPointer
        // is null then. The last argument follows the same rule: it looks up log() again at each
        // call and gives null once the editor is gone.
        if (!io)
            return;
        io->fine_modifica(false);
    }, n_sat, false, f1.critici_assenti, [io]() -> const QsoList* { return io ? &io->log() : nullptr; });
}

void LogEditor::sposta_su()
{
    const QsoPtr q = unico_selezionato(false);
    if (!q)
        return;
    QsoList& l = log();
    const qsizetype i = l.indexOf(q);
    if (i < 0)
        ancora_presenti({q});
    // Covers both the first record, which has nowhere to go, and -1 for a record no longer in the
    // list, for which the warning has already been shown.
    if (i <= 0)
        return;
    prima_di_cambiare();
    // The move is made in the order of the log, not in that of a sorted table: a record at 3
    // changes places with the one at 2.
    l.swapItemsAt(i, i - 1);
    fine_modifica(true);
    // Keeps the moved record selected and in view, so that repeated clicks carry it further.
    seleziona(q);
}

void LogEditor::sposta_giu()
{
    const QsoPtr q = unico_selezionato(false);
    if (!q)
        return;
    QsoList& l = log();
    const qsizetype i = l.indexOf(q);
    if (i < 0)
        ancora_presenti({q});
    // The last record cannot go down: in a list of 10, index 9 gives 10, which is past the end.
    // The test for a negative index is separate here, because -1 + 1 would pass as a valid place.
    if (i < 0 || i + 1 >= l.size())
        return;
    prima_di_cambiare();
    l.swapItemsAt(i, i + 1);
    fine_modifica(true);
    seleziona(q);
}

// The edits are already in the log's records. This refreshes the main window's views, marks the
// log as changed and clears the editor's own mark; nothing is written to disk. For an opened file
// it does nothing, as that is saved by salva_file.
void LogEditor::salva_modifiche()
{
    if (!m_modificato || su_file())
        return;
    m_app->_aggiorna_preview_vista();
    m_app->_aggiorna_preview();
    m_app->_log_modificato = true;
    prompts().info(this, QStringLiteral("Applicate"),
                   QStringLiteral("Modifiche applicate al log in memoria.\n%1 QSO totali.\n\nUsa Salva ADIF per salvare su disco.")
                       .arg(log().size()));
    m_modificato = false;
    aggiorna_titolo();
}

void LogEditor::esporta_selezionati()
{
    const QsoList sel = selezionati();
    if (sel.isEmpty()) {
        prompts().warning(this, kAttenzione, QStringLiteral("Seleziona almeno una riga."));
        return;
    }
    const QString& sorgente = su_file() ? m_file : m_app->filepath;
    // Suggests a name from the source: 3 rows out of "contest.adi" give "contest_sel3.adif", and a
    // log without a file gives "export_sel3.adif".
    const QString base = sorgente.isEmpty() ? QStringLiteral("export") : QFileInfo(sorgente).completeBaseName();
    const QString path = prompts().save_file(this, QStringLiteral("Esporta %1 QSO selezionati").arg(sel.size()),
                                             QStringLiteral("%1_sel%2.adif").arg(base).arg(sel.size()),
                                             QStringLiteral(".adif"),
                                             QStringLiteral("ADIF files (*.adif);;All files (*.*)"));
    // A file open in the editor holds records that are not the log.
    const LudranoApp::Scrittura cosa{su_file() ? LudranoApp::Scrittura::AltriRecord : LudranoApp::Scrittura::ParteDelLog,
                                     sel.size()};
    // The dialogs are a wait: the main window may have deleted a selected record meanwhile.
    if (path.isEmpty())
        return;
    const auto conferma = m_app->_conferma_scrittura(this, path, cosa);
    if (!conferma)
        return;
    if (!ancora_presenti(sel)) {
        // The confirmation was already given, so giving up has to close it as not written.
        m_app->_scrittura_conclusa(*conferma, false);
        return;
    }
    try {
        m_app->_scrivi_confermata(*conferma, [&] { adif::scrivi_adif(path, sel); });
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"), QStringLiteral("Impossibile salvare:\n") + QString::fromUtf8(e.what()));
        return;
    }
    raise();
    prompts().info(this, QStringLiteral("Esportato"),
                   QStringLiteral("%1 QSO salvati in:\n%2").arg(sel.size()).arg(QFileInfo(path).fileName()));
}

void LogEditor::esporta_cabrillo()
{
    // The form leaves the main window usable: it writes the rows selected, which must still be
    // there, or all the records as they are when it writes.
    ContattiDelComando::Dove dove = m_app->_dove_log();
    // The form asks for the list each time it needs it. For a file that is the editor's own list,
    // or null once the editor has been closed.
    if (su_file())
        dove = [io = QPointer<LogEditor>(this)]() -> const QsoList* { return io ? &io->log() : nullptr; };
    QsoList sel = selezionati();
    // No selection means all the records; otherwise only those selected are exported.
    auto* d = new EsportaCabrilloDialog(sel.isEmpty() ? ContattiDelComando::tutti(dove)
                                                      : ContattiDelComando::scelti(dove, std::move(sel)),
                                        m_app->entry_owner ? m_app->entry_owner->text() : QString(),
                                        su_file() ? m_file : m_app->filepath, this,
                                        EsportaCabrilloDialog::Uso::Editor);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the editor but not the other windows, and show() returns at once; the form deletes
    // itself when it is closed.
    d->setWindowModality(Qt::WindowModal);
    d->show();
}

void LogEditor::importa_cabrillo_editor()
{
    const QString path = prompts().open_file(this, T("dv_importa_cbr_file"),
                                             QStringLiteral("Cabrillo (*.cbr *.log *.txt);;All files (*.*)"));
    if (path.isEmpty())
        return;
    QsoList nuovi;
    try {
        // The file is read in full into a separate list, so a read error or a file without
        // contacts leaves the log as it was.
        nuovi = lettori::leggi_cabrillo(path);
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"),
                        QStringLiteral("Impossibile leggere il file:\n") + QString::fromUtf8(e.what()));
        return;
    }
    if (nuovi.isEmpty()) {
        prompts().warning(this, kAttenzione, QStringLiteral("Nessun QSO trovato nel file Cabrillo."));
        return;
    }
    prima_di_cambiare();
    // Appends to whichever list the editor shows, the log or an opened file, without looking for
    // contacts already there.
    log().append(nuovi);
    fine_modifica(true);
    raise();
    activateWindow();
    prompts().info(this, QStringLiteral("Importato"),
                   QStringLiteral("%1 QSO importati dal file Cabrillo.\n%2").arg(nuovi.size()).arg(QFileInfo(path).fileName()));
}

void LogEditor::apri_file()
{
    const QString path = prompts().open_file(this, T("editor_apri_file"),
                                             QStringLiteral("ADIF (*.adi *.adif);;All files (*.*)"));
    if (!path.isEmpty())
        apri_file(path);
}

void LogEditor::apri_file(const QString& path)
{
    // Only changes to an opened file can be lost here, as its records are about to be replaced.
    // Edits of the log are in the log's own records and stay there.
    if (m_modificato && su_file()) {
        const std::optional<bool> r = prompts().ask_yes_no_cancel(
            this, QStringLiteral("Modifiche non salvate"),
            QStringLiteral("Hai modifiche non salvate nel file.\nSalvarle prima di aprirne un altro?"));
        // No value means Cancel: the present file stays open. False goes on and drops its changes.
        if (!r)
            return;
        if (*r) {
            salva_file();
            // salva_file returns nothing, and the user may cancel it or the write may fail. The
            // mark still being set is the sign that nothing was saved, so the old file stays open.
            if (m_modificato)
                return;
        }
    }
    // Read into a local list first: when the file cannot be read or is empty, the editor keeps
    // what it was showing.
    QsoList letti;
    try {
        letti = lettori::leggi_adif(path);
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"),
                        QStringLiteral("Impossibile leggere il file:\n") + QString::fromUtf8(e.what()));
        return;
    }
    if (letti.isEmpty()) {
        prompts().warning(this, kAttenzione, QStringLiteral("Nessun QSO trovato nel file:\n%1").arg(QFileInfo(path).fileName()));
        return;
    }
    const QString suffisso = QFileInfo(path).suffix().toLower();
    // Decides whether salva_file may write over this file. "cbr" and "log" never count as ADIF,
    // "txt" does unless its content is Cabrillo, and any other ending does.
    m_file_adif = !(suffisso == u"cbr" || suffisso == u"log" || (suffisso == u"txt" && lettori::is_cabrillo(path)));
    m_file = path;
    m_propri = std::move(letti);
    m_modificato = false;
    // Apply concerns only the main log, so it is switched off for a file.
    m_applica->setEnabled(false);
    m_salva->setEnabled(false);
    // Needs the new path and records in place, since the columns, the rows and the title are all
    // drawn from them.
    imposta_colonne();
    ricarica_tree();
    aggiorna_titolo();
}

// Each way out before the write succeeds leaves m_modificato as it was; apri_file and chiudi rely
// on this to know whether the changes were saved.
void LogEditor::salva_file()
{
    if (!su_file())
        return;
    QString path = m_file;
    if (!m_file_adif) {
        // Never an ADIF text over the Cabrillo file it was read from.
        path = prompts().save_file(this, T("editor_salva_file"), QFileInfo(m_file).completeBaseName() + ".adif",
                                   QStringLiteral(".adif"), QStringLiteral("ADIF files (*.adif);;All files (*.*)"));
        if (path.isEmpty())
            return;
    }
    // The file's records are not the log, even when the file is one of the log's.
    const auto conferma = m_app->_conferma_scrittura(
        this, path, {LudranoApp::Scrittura::AltriRecord, m_propri.size(), path == m_file});
    if (!conferma)
        return;
    try {
        m_app->_scrivi_confermata(*conferma, [&] { adif::scrivi_adif(path, m_propri); });
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"), QStringLiteral("Impossibile salvare:\n") + QString::fromUtf8(e.what()));
        return;
    }
    // From here on the editor works on the file just written. After a Cabrillo source has been
    // saved as ADIF, the next save goes straight to that ADIF file without asking for a name.
    m_file = path;
    m_file_adif = true;
    m_modificato = false;
    m_salva->setEnabled(false);
    // The line above the table carries the file's name, which may have just changed.
    ricarica_tree();
    aggiorna_titolo();
    prompts().info(this, QStringLiteral("Salvato"),
                   QStringLiteral("%1 QSO salvati in:\n%2").arg(m_propri.size()).arg(QFileInfo(path).fileName()));
}

// Both the Close button and Esc come here. Cancel keeps the window open, No closes it without a
// further step, and Yes saves or applies first.
void LogEditor::chiudi()
{
    if (m_modificato) {
        const QString testo = su_file()
                                  ? QStringLiteral("Hai modifiche non salvate nel file.\nSalvarle prima di chiudere?")
                                  : QStringLiteral("Hai modifiche non applicate.\nApplicarle al log prima di chiudere?");
        const std::optional<bool> r = prompts().ask_yes_no_cancel(this, QStringLiteral("Modifiche non salvate"), testo);
        if (!r)
            return;
        if (*r) {
            if (su_file()) {
                salva_file();
                // The save was cancelled or failed; closing now would lose the file's changes.
                if (m_modificato)
                    return;
            } else
                salva_modifiche();
        }
    }
    close();
}


} // namespace ludrano
