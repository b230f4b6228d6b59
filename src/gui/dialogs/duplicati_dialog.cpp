/*
 * Finds groups of matching contacts in the log, lists them with tick marks, and deletes chosen
 * ones with a way back. A search runs directly for a short log and on a detached thread for a long
 * one; either way its groups fill m_gruppi and the table model, and the default ticks follow. Both
 * ways of deleting meet in elimina, which keeps the log, the filtered list, the export queue and
 * the shown rows in step and stores an undo step. The counter m_ricerca numbers the searches, so a
 * result that arrives late is dropped. Opening another log clears rows and undo steps together.
 */
#include "gui/dialogs/duplicati_dialog.h"

#include "config.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <thread>

namespace ludrano {

namespace {

constexpr int kAltezzaRiga = 22;
// Sets the minimum height of the table: 14 rows of 22 pixels make 308, to which the header and the
// frame are added.
constexpr int kRigheVisibili = 14;
// Row tints of the groups, and the text on them, in the light and the dark appearance.
const Coppia kColoriGruppo[] = {{"#FED7D7", "#63171B"}, {"#FEEBC8", "#652B19"}, {"#C6F6D5", "#1C4532"}};
const Coppia kTestoRighe{"#1A202C", "#E2E8F0"};
const Coppia kTestoTitoli{"#1A202C", "#E2E8F0"};

// A width of 0 leaves the horizontal size to the layout; a positive one fixes it.
QPushButton* pulsante(QWidget* parent, const QString& testo, const char* nome, const char* faccia, const char* hover,
                      int larghezza = 0)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFixedHeight(32);
    if (larghezza > 0)
        b->setFixedWidth(larghezza);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(foglio_pulsante(false, uguale(faccia), uguale(hover), uguale("#FFFFFF"), 10, 4, true));
    return b;
}

// Turns 20240307 into 07/03/2024. Text that is not exactly 8 characters long is shown as it is, so
// an odd value stays visible.
QString data_mostrata(const QString& d)
{
    return d.size() == 8 ? QStringLiteral("%1/%2/%3").arg(d.mid(6, 2), d.mid(4, 2), d.left(4)) : d;
}

// Turns 142530 into 14:25, leaving out the seconds; text shorter than 4 characters is shown
// unchanged.
QString ora_mostrata(const QString& t)
{
    return t.size() >= 4 ? QStringLiteral("%1:%2").arg(t.left(2), t.mid(2, 2)) : t;
}

} // namespace

// The rows of the groups, group after group, with their ticks; cells are made only for the
// rows on screen, so a search that finds 200,000 rows lists them at once.
class ModelloRigheDuplicati : public QAbstractTableModel {
public:
    ModelloRigheDuplicati(QStringList titoli, QObject* parent)
        : QAbstractTableModel(parent), m_titoli(std::move(titoli))
    {
    }

    void reimposta(const QList<duplicati::Gruppo>& gruppi)
    {
        // The three lists are read by the same row number, so they have to change together between
        // the start and the end of the reset. Groups of 2 and 3 records give the group numbers 0,
        // 0, 1, 1, 1.
        beginResetModel();
        m_qsos.clear();
        m_gruppo.clear();
        m_spunte.clear();
        for (qsizetype gi = 0; gi < gruppi.size(); ++gi)
            for (const QsoPtr& q : gruppi[gi].qsos) {
                m_qsos.append(q);
                m_gruppo.append(static_cast<int>(gi));
            }
        m_spunte.fill(false, m_qsos.size());
        // Looked up once per filling, so painting a cell does not have to ask for the theme.
        m_scuro = tema_scuro();
        endResetModel();
    }
    // Drops the rows of these records; the other rows keep their group and their tick.
    void togli(const QSet<const Qso*>& via)
    {
        beginResetModel();
        // The kept rows are gathered in one pass; taking rows out of the middle one at a time
        // would shift the rest again for each deletion.
        QsoList qsos;
        QList<int> gruppo;
        QList<bool> spunte;
        for (qsizetype r = 0; r < m_qsos.size(); ++r)
            if (!via.contains(m_qsos[r].get())) {
                // Rows are told apart by the address of the record, not by its contents, so a
                // duplicate with equal fields stays when its twin goes.
                qsos.append(m_qsos[r]);
                // Group numbers are kept, not closed up: when group 1 of 0, 1 and 2 disappears,
                // the list goes on showing #1 and #3 until the next search.
                gruppo.append(m_gruppo[r]);
                spunte.append(m_spunte[r]);
            }
        m_qsos = std::move(qsos);
        m_gruppo = std::move(gruppo);
        m_spunte = std::move(spunte);
        endResetModel();
    }
    const QsoList& qsos() const { return m_qsos; }
    // A row outside the list counts as not ticked, whereas imposta_spunta indexes directly and
    // needs a valid row.
    bool spuntata(int riga) const { return m_spunte.value(riga); }
    void imposta_spunta(int riga, bool si)
    {
        m_spunte[riga] = si;
        emit dataChanged(index(riga, DuplicatiDialog::ColSel), index(riga, DuplicatiDialog::ColSel));
    }
    // Every row ticked but the first of its group.
    void spunte_predefinite()
    {
        // Rows of one group lie next to each other, so comparing with the row above finds the
        // first of each. Groups 0, 0, 0, 1, 1 give unticked, ticked, ticked, unticked, ticked.
        // Ticks set by hand are overwritten.
        for (qsizetype r = 0; r < m_spunte.size(); ++r)
            m_spunte[r] = r > 0 && m_gruppo[r] == m_gruppo[r - 1];
        // An empty list has no first or last cell to announce as changed.
        if (!m_spunte.isEmpty())
            emit dataChanged(index(0, DuplicatiDialog::ColSel), index(rowCount() - 1, DuplicatiDialog::ColSel));
    }

    // A table has no rows below a cell, so a valid parent has to give 0.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(m_qsos.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : DuplicatiDialog::NumColonne; }

    QVariant data(const QModelIndex& i, int ruolo) const override
    {
        if (!i.isValid() || i.row() >= m_qsos.size())
            return {};
        switch (ruolo) {
        case Qt::DisplayRole:
            return testo(i.row(), i.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case Qt::BackgroundRole:
            // The three tints are used in turn: groups 0, 1 and 2 take one each, and group 3
            // begins again with the first.
            return QColor(kColoriGruppo[m_gruppo[i.row()] % 3].per(m_scuro));
        case Qt::ForegroundRole:
            return QColor(kTestoRighe.per(m_scuro));
        default:
            return {};
        }
    }
    QVariant headerData(int sezione, Qt::Orientation o, int ruolo) const override
    {
        if (o == Qt::Horizontal && ruolo == Qt::DisplayRole)
            return m_titoli.value(sezione);
        return QAbstractTableModel::headerData(sezione, o, ruolo);
    }

private:
    QString testo(int riga, int col) const
    {
        const Qso& q = *m_qsos[riga];
        switch (col) {
        case DuplicatiDialog::ColSel:
            // The tick is plain text and not a Qt check state, so the view does not toggle it by
            // itself; the event filter of the dialog does.
            return m_spunte[riga] ? QStringLiteral("☑") : QStringLiteral("☐");
        case DuplicatiDialog::ColGruppo:
            // Groups are numbered from 0 inside and shown from 1.
            return QStringLiteral("#%1").arg(m_gruppo[riga] + 1);
        case DuplicatiDialog::ColData:
            return data_mostrata(q.get(u"qso_date"));
        case DuplicatiDialog::ColUtc:
            return ora_mostrata(q.get(u"time_on"));
        case DuplicatiDialog::ColCall:
            return q.get(u"call").toUpper();
        case DuplicatiDialog::ColBanda:
            return q.get(u"band").toUpper();
        case DuplicatiDialog::ColModo:
            return q.get(u"mode").toUpper();
        case DuplicatiDialog::ColRstTx:
            return q.get(u"rst_sent");
        case DuplicatiDialog::ColRstRx:
            return q.get(u"rst_rcvd");
        case DuplicatiDialog::ColCountry:
            return q.get(u"country").toUpper();
        case DuplicatiDialog::ColElimina:
            return QStringLiteral("🗑");
        default:
            return {};
        }
    }

    QStringList m_titoli;
    QsoList m_qsos;
    QList<int> m_gruppo; // of each row, from 0
    QList<bool> m_spunte;
    bool m_scuro = false;
};

DuplicatiDialog::DuplicatiDialog(QWidget* parent, LudranoApp* app_ref) : QDialog(parent), m_app(app_ref)
{
    setWindowTitle(T("dup_titolo"));
    setWindowFlag(Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    resize(920, 640);

    const bool dark = tema_scuro();
    auto* v = new QVBoxLayout(this);
    auto* titolo = new QLabel(T("dup_titolo"), this);
    titolo->setStyleSheet(foglio_etichetta(dark, kTestoTitoli, 15, true));
    v->addWidget(titolo);

    auto* criteri = new QFrame(this);
    criteri->setFrameShape(QFrame::StyledPanel);
    auto* vc = new QVBoxLayout(criteri);
    auto* lbl_criteri = new QLabel(T("dup_criteri"), criteri);
    lbl_criteri->setStyleSheet(foglio_etichetta(dark, kTestoTitoli, 10, true));
    vc->addWidget(lbl_criteri);
    auto* riga1 = new QHBoxLayout;
    // Makes a criterion box that starts out ticked, so the first search uses all the criteria
    // unless the user takes some away.
    const auto casella = [&](const char* key, const char* nome) {
        auto* c = new QCheckBox(T(key), criteri);
        c->setObjectName(QString::fromLatin1(nome));
        c->setChecked(true);
        return c;
    };
    chk_callsign = casella("dup_callsign", "chk_callsign");
    chk_data = casella("dup_data", "chk_data");
    chk_banda = casella("dup_banda", "chk_banda");
    chk_modo = casella("dup_modo", "chk_modo");
    for (QCheckBox* c : {chk_callsign, chk_data, chk_banda, chk_modo})
        riga1->addWidget(c);
    riga1->addStretch();
    btn_cerca = pulsante(criteri, T("dup_cerca"), "btn_cerca", "#2B6CB0", "#2C5282", 100);
    riga1->addWidget(btn_cerca);
    vc->addLayout(riga1);
    auto* riga2 = new QHBoxLayout;
    chk_tolleranza = casella("dup_toll_utc", "chk_tolleranza");
    entry_tolleranza = new QLineEdit(QStringLiteral("1"), criteri);
    entry_tolleranza->setObjectName(QStringLiteral("entry_tolleranza"));
    entry_tolleranza->setFixedWidth(50);
    auto* nota = new QLabel(T("dup_toll_min"), criteri);
    nota->setStyleSheet(foglio_etichetta(dark, {"grey", "#A0AEC0"}, 10));
    riga2->addWidget(chk_tolleranza);
    riga2->addWidget(entry_tolleranza);
    riga2->addWidget(nota);
    riga2->addStretch();
    vc->addLayout(riga2);
    v->addWidget(criteri);

    lbl_risultato = new QLabel(this);
    lbl_risultato->setObjectName(QStringLiteral("lbl_risultato"));
    mostra_risultato(T("dup_premi_cerca"), "grey");
    v->addWidget(lbl_risultato);

    // The titles are looked up by column number, so they have to follow the order of the column
    // constants of the dialog, as the widths below do.
    m_modello = new ModelloRigheDuplicati({QStringLiteral("Sel"), T("dup_col_gruppo"), T("dup_col_data"),
                                           QStringLiteral("UTC"), QStringLiteral("Callsign"), T("dup_banda"),
                                           T("dup_modo"), QStringLiteral("RST TX"), QStringLiteral("RST RX"),
                                           QStringLiteral("Country"), T("dup_col_elimina")},
                                          this);
    tabella = new QTableView(this);
    tabella->setObjectName(QStringLiteral("tabella_duplicati"));
    tabella->setModel(m_modello);
    const int larghezze[NumColonne] = {34, 50, 75, 55, 85, 55, 55, 55, 55, 140, 40};
    for (int c = 0; c < NumColonne; ++c)
        tabella->setColumnWidth(c, larghezze[c]);
    tabella->verticalHeader()->hide();
    tabella->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabella->verticalHeader()->setDefaultSectionSize(kAltezzaRiga);
    tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella->setTabKeyNavigation(false); // Tab leaves a read-only grid
    tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabella->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tabella->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabella->setShowGrid(false);
    tabella->setFont(QFont(QStringLiteral("Arial"), 9));
    // The window's own table style; the main grid's is put back when the window closes.
    tabella->setStyleSheet(
        QStringLiteral("QTableView{background:%1;color:%2;font-family:Arial;font-size:9pt;"
                       "selection-background-color:#2B6CB0;selection-color:#FFFFFF;}"
                       "QHeaderView::section{background:#1A365D;color:#FFFFFF;font-family:Arial;font-size:9pt;"
                       "font-weight:bold;border:none;padding:2px;}")
            .arg(Coppia{"#F7FAFC", "#1A202C"}.per(dark), kTestoRighe.per(dark)));
    tabella->setMinimumHeight(tabella->horizontalHeader()->sizeHint().height() + kRigheVisibili * kAltezzaRiga +
                              2 * tabella->frameWidth());
    // Mouse events of a table arrive at its viewport, not at the table itself, so the filter is
    // installed there.
    tabella->viewport()->installEventFilter(this);
    v->addWidget(tabella, 1);

    auto* pulsanti = new QHBoxLayout;
    btn_sel_tranne = pulsante(this, T("dup_sel_tranne"), "btn_sel_tranne", "#4A5568", "#2D3748");
    btn_elimina = pulsante(this, T("dup_elimina_sel"), "btn_elimina_sel", "#9C4221", "#7B3618");
    btn_annulla = pulsante(this, T("dup_annulla"), "btn_annulla", "#718096", "#4A5568", 110);
    // Enabled by the first deletion and disabled again when no undo step is left.
    btn_annulla->setEnabled(false);
    btn_chiudi = pulsante(this, T("chiudi"), "btn_chiudi", "#2B6CB0", "#2C5282", 100);
    for (QPushButton* b : {btn_sel_tranne, btn_elimina, btn_annulla})
        pulsanti->addWidget(b);
    pulsanti->addStretch();
    pulsanti->addWidget(btn_chiudi);
    v->addLayout(pulsanti);

    connect(btn_cerca, &QPushButton::clicked, this, [this] { cerca(); });
    connect(btn_sel_tranne, &QPushButton::clicked, this, [this] { _seleziona_default(); });
    connect(btn_elimina, &QPushButton::clicked, this, [this] { elimina_selezionati(); });
    connect(btn_annulla, &QPushButton::clicked, this, [this] { _undo(); });
    connect(btn_chiudi, &QPushButton::clicked, this, [this] { close(); });
    for (QPushButton* b : {btn_cerca, btn_sel_tranne, btn_elimina, btn_annulla, btn_chiudi})
        b->setAutoDefault(false); // Enter in the tolerance entry must not delete or close
    // Another log opened underneath (Ctrl+O works here too): the rows and undo steps of the
    // old one must never be written into it.
    connect(m_app, &LudranoApp::log_sostituito, this, &DuplicatiDialog::ricomincia);
    solo_principale_predefinito(this);
}

void DuplicatiDialog::mostra_risultato(const QString& testo, const char* colore)
{
    lbl_risultato->setText(testo);
    lbl_risultato->setStyleSheet(foglio_etichetta(tema_scuro(), uguale(colore), 10, true));
}

void DuplicatiDialog::cerca()
{
    duplicati::Criteri c;
    c.callsign = chk_callsign->isChecked();
    c.data = chk_data->isChecked();
    c.banda = chk_banda->isChecked();
    c.modo = chk_modo->isChecked();
    c.tolleranza_attiva = chk_tolleranza->isChecked();
    c.tolleranza = duplicati::leggi_tolleranza(entry_tolleranza->text());
    // Raised for a direct search as well, so that a worker still busy with an earlier one finds
    // its number out of date.
    const quint64 ricerca = ++m_ricerca;
    const QsoList log = m_app->qsos_caricati;
    if (log.size() < SOGLIA_RICERCA_IN_FONDO) {
        mostra_gruppi(duplicati::trova_gruppi(log, c));
        return;
    }
    // The window is modal: nothing edits the records while the worker reads them, and the
    // list it holds keeps them alive even if the log is replaced meanwhile.
    btn_cerca->setEnabled(false);
    mostra_risultato(T("dup_ricerca_in_corso"), "grey");
    // The guarded pointer travels through the thread but is tested on the UI thread alone; the
    // worker never uses the window.
    QPointer<DuplicatiDialog> io(this);
    // The thread gets copies of the log list, the criteria and the hook. Being detached it is not
    // waited for, and it may finish after the window has gone.
    std::thread([io, ricerca, log, c, prima = prima_della_ricerca] {
        if (prima)
            prima();
        QList<duplicati::Gruppo> gruppi = duplicati::trova_gruppi(log, c);
        // Posting to the application object brings the result to the main thread even when the
        // window is gone. The window is tested and used there in one go, so it cannot be destroyed
        // between the two.
        QMetaObject::invokeMethod(qApp, [io, ricerca, gruppi = std::move(gruppi)]() mutable {
            if (!io || io->m_ricerca != ricerca)
                return;
            io->btn_cerca->setEnabled(true);
            io->mostra_gruppi(std::move(gruppi));
        });
    }).detach();
}

void DuplicatiDialog::mostra_gruppi(QList<duplicati::Gruppo> gruppi)
{
    // The model is refilled before the test for an empty result, so a search that finds nothing
    // also clears the rows of the one before it.
    m_gruppi = std::move(gruppi);
    m_modello->reimposta(m_gruppi);

    if (m_gruppi.isEmpty()) {
        mostra_risultato(T("dup_nessuno"), "#48BB78");
        return;
    }
    // Two groups of 2 and 3 records are announced as 2 groups and 5 contacts; the second number
    // comes from the model, which therefore has to be filled first.
    mostra_risultato(T("dup_trovati", {{"g", m_gruppi.size()}, {"n", m_modello->qsos().size()}}), "#E53E3E");
    _seleziona_default();
}

void DuplicatiDialog::ricomincia()
{
    // Puts a search still running on the old log out of date, so its rows do not appear over the
    // new one.
    ++m_ricerca;
    btn_cerca->setEnabled(true);
    m_gruppi.clear();
    m_modello->reimposta({});
    m_undo.clear();
    btn_annulla->setEnabled(false);
    mostra_risultato(T("dup_premi_cerca"), "grey");
}

QsoPtr DuplicatiDialog::qso_di_riga(int riga) const
{
    // Gives a null pointer for a row outside the list.
    return m_modello->qsos().value(riga);
}

bool DuplicatiDialog::spuntata(int riga) const
{
    return m_modello->spuntata(riga);
}

void DuplicatiDialog::imposta_spunta(int riga, bool si)
{
    m_modello->imposta_spunta(riga, si);
}

void DuplicatiDialog::_seleziona_default()
{
    m_modello->spunte_predefinite();
}

bool DuplicatiDialog::eventFilter(QObject* o, QEvent* e)
{
    // Qt reports the second press of a quick pair as a double click, so both kinds are handled;
    // otherwise one of two fast clicks on a tick would be lost. A handled click stops here, which
    // leaves the row selection as it was, and _elimina_riga depends on that selection.
    if (o == tabella->viewport() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && _on_click_tree(me->position().toPoint()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

bool DuplicatiDialog::_on_click_tree(const QPoint& pos)
{
    // The position is in viewport coordinates, which is what indexAt expects. Returning false
    // hands the click to the table, which then selects as usual.
    const QModelIndex i = tabella->indexAt(pos);
    if (!i.isValid())
        return false;
    if (i.column() == ColSel) {
        imposta_spunta(i.row(), !spuntata(i.row()));
        return true;
    }
    if (i.column() == ColElimina) {
        _elimina_riga(i.row());
        return true;
    }
    return false;
}

void DuplicatiDialog::_elimina_riga(int riga)
{
    // This is a reference into the model, and elimina changes that list, so the records to delete
    // are collected in via first.
    const QsoList& righe = m_modello->qsos();
    if (riga < 0 || riga >= righe.size())
        return;
    QList<int> selezionate;
    for (const QModelIndex& i : tabella->selectionModel()->selectedRows())
        selezionate.append(i.row());
    QsoList via;
    // The bin acts on the whole selection when the clicked row is part of it. With rows 2, 5 and 7
    // selected, a click on row 5 deletes three records, while a click on row 9 deletes that one
    // alone.
    if (selezionate.size() > 1 && selezionate.contains(riga)) {
        // The selection does not promise any order of rows, so they are sorted to follow the list.
        std::sort(selezionate.begin(), selezionate.end());
        for (int r : selezionate)
            via.append(righe[r]);
    } else {
        via.append(righe[riga]);
    }
    // On 0 the user has already been warned by elimina, and the list stays as it is.
    if (elimina(via) == 0)
        return;
    cerca();
}

void DuplicatiDialog::elimina_selezionati()
{
    QsoList via;
    const QsoList& righe = m_modello->qsos();
    // Goes by the ticks and not by the highlighted rows, unlike the bin in a single row.
    for (qsizetype r = 0; r < righe.size(); ++r)
        if (spuntata(static_cast<int>(r)))
            via.append(righe[r]);
    if (via.isEmpty()) {
        prompts().info(this, T("dup_titolo"),
                       QStringLiteral("Nessun QSO selezionato per l'eliminazione.\nUsa ☑ per selezionare le righe o "
                                      "'☑ Seleziona tutti tranne il primo'."));
        return;
    }
    if (!prompts().ask_yes_no(this, T("dup_titolo"), T("dup_conferma_bulk", {{"n", via.size()}})))
        return;
    // The message reports how many records really left the log, which need not be the number
    // ticked.
    const qsizetype n = elimina(via);
    if (n == 0)
        return;
    prompts().info(this, T("dup_titolo"), T("dup_eliminati_n", {{"n", n}}));
    cerca();
}

// Returns how many records were removed. On 0 nothing else has been changed and no undo step is
// stored, so callers can simply stop.
qsizetype DuplicatiDialog::elimina(const QsoList& qsos)
{
    duplicati::Passo passo = duplicati::togli(m_app->qsos_caricati, qsos);
    if (passo.rimossi.isEmpty()) {
        // The rows belong to a log that is no longer on screen (or already lost them).
        prompts().warning(this, T("dup_titolo"), T("dup_non_nel_log"));
        return 0;
    }
    // Copied before the step is moved into the undo list. It also keeps the records alive while
    // their addresses are compared below.
    const QsoList via = passo.rimossi;
    m_undo.append(std::move(passo));
    btn_annulla->setEnabled(true);
    // The deleted rows leave the list at once, also while the next search runs on its worker.
    QSet<const Qso*> tolti;
    for (const QsoPtr& q : via)
        tolti.insert(q.get());
    m_modello->togli(tolti);
    // Brings the groups in line with the rows left in the model. Groups left empty are dropped;
    // one left with a single record stays until the next search.
    for (duplicati::Gruppo& g : m_gruppi)
        g.qsos.removeIf([&](const QsoPtr& q) { return tolti.contains(q.get()); });
    m_gruppi.removeIf([](const duplicati::Gruppo& g) { return g.qsos.isEmpty(); });
    // An empty filtered list has nothing to take out and is left untouched.
    if (!m_app->qsos_filtrati.isEmpty())
        m_app->qsos_filtrati = duplicati::senza(m_app->qsos_filtrati, via);
    // A deleted contact must not be exported or saved from the queue later.
    m_app->_coda_export = duplicati::senza(m_app->_coda_export, via);
    // Removing duplicates is a change of the log: closing asks to save it.
    m_app->_log_modificato = true;
    // Comes after the changes to the log, the filtered list and the queue, so the main grid is not
    // rebuilt from lists that still disagree.
    m_app->_aggiorna_tree();
    return via.size();
}

void DuplicatiDialog::_undo()
{
    // The newest step goes back first, because each later deletion was made on a log already
    // shortened by the earlier ones.
    if (m_undo.isEmpty())
        return;
    // The removed records go back where they were; contacts that arrived meanwhile stay.
    m_app->_rimetti_passo(m_undo.takeLast());
    btn_annulla->setEnabled(!m_undo.isEmpty());
    // Searching again brings the restored records back into the list, with the default ticks.
    cerca();
}

void DuplicatiDialog::done(int r)
{
    // The flag lets the main window's table style be put back once, even if this method runs
    // again.
    if (!m_tema_ripristinato) {
        m_tema_ripristinato = true;
        m_app->_ripristina_tema_ttk();
    }
    QDialog::done(r);
}

} // namespace ludrano
