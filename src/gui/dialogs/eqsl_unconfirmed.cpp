/*
 * Presents the eQSL records left without a matching contact, one row each, lets the operator
 * correct which of them are SWL reports, and saves or uploads the result. The constructor starts
 * two preparations: a worker builds the rows and their first ticks, while the GUI thread keys the
 * log's records in short slices. Table, counts and action buttons come alive when both have ended,
 * in either order. From then until destruction the rows stay put and only the ticks change, so a
 * row number keeps meaning the same record. Saves work on a list taken at the click and run on a
 * worker, with m_salvataggi holding the action buttons off until each one ends.
 */
#include "gui/dialogs/eqsl_unconfirmed.h"

#include "config.h"
#include "core/adif.h"
#include "core/conferme.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/scrittura_lavoratore.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "net/uploaders.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <optional>

namespace ludrano {

namespace {

// Trimming makes a field of blanks count as empty, which leggi_avanti() relies on when it tells
// complete records from incomplete ones.
QString v(const Qso& q, const char* nome)
{
    return q.get(QString::fromLatin1(nome)).trimmed();
}

QPushButton* pulsante(QWidget* parent, const QString& testo, const char* faccia, const char* hover, bool grassetto)
{
    auto* b = new QPushButton(testo, parent);
    b->setFixedHeight(32);
    b->setStyleSheet(foglio_pulsante(false, uguale(faccia), uguale(hover), uguale("#FFFFFF"), 10, 4, grassetto));
    return b;
}

} // namespace

bool EqslUnconfirmedDialog::_is_swl_call(const QString& callsign)
{
    return conferme::is_swl_call(callsign);
}

// The rows as the table reads them, a screenful at a time.
class EqslUnconfirmedDialog::Modello : public QAbstractTableModel {
public:
    // The dialog is both the Qt parent and the data source: the model stores no rows and reads the
    // dialog's members through m_d.
    explicit Modello(EqslUnconfirmedDialog* d) : QAbstractTableModel(d), m_d(d) {}

    int rowCount(const QModelIndex& p = {}) const override
    {
        // Zero rows until both preparations have ended, even if m_righe is already filled. testo()
        // and colore() index the rows without a check of their own, so this count is what keeps
        // the view away from half-ready data; the destructor empties the table through the same
        // switch.
        return p.isValid() || !m_d->m_pronta ? 0 : static_cast<int>(m_d->m_righe.size());
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : NumColonne; }
    QVariant data(const QModelIndex& i, int ruolo) const override
    {
        if (!i.isValid() || i.row() >= rowCount())
            return {};
        if (ruolo == Qt::DisplayRole)
            return m_d->testo(i.row(), i.column());
        // Only the row is passed on, so all the cells of a row share one colour.
        if (ruolo == Qt::ForegroundRole)
            return m_d->colore(i.row());
        return {};
    }
    QVariant headerData(int sezione, Qt::Orientation o, int ruolo) const override
    {
        static const char* const titoli[] = {"SWL", "Callsign", "Data", "UTC", "Banda", "Modo", "Tipo rilevamento"};
        if (o == Qt::Horizontal && ruolo == Qt::DisplayRole && sezione >= 0 && sezione < NumColonne)
            return QString::fromUtf8(titoli[sezione]);
        return QAbstractTableModel::headerData(sezione, o, ruolo);
    }
    // The rows live in the dialog, so nothing changes between the two calls; the reset only makes
    // the view drop its indexes and ask for the row count again. Call it after m_pronta has been
    // set.
    void mostra()
    {
        beginResetModel();
        endResetModel();
    }
    // Covers the whole row because one tick changes the box, the text of the last column and the
    // colour of each cell.
    void riga_cambiata(int r) { emit dataChanged(index(r, 0), index(r, NumColonne - 1)); }

private:
    EqslUnconfirmedDialog* m_d;
};

// One reading of the log in progress. The slices hand it on by shared_ptr through their timer
// callbacks, so it lives until the last slice has run, or until a pending slice is dropped because
// the dialog is gone.
struct EqslUnconfirmedDialog::Indicizzazione {
    // A reading cut short by the window's closing leaves keys of as many contacts.
    ~Indicizzazione() { libera_altrove(std::move(chiavi), std::move(log)); }
    QsoList log; // the records as they were when the reading began
    qsizetype i = 0;
    ChiaviLog chiavi;
    std::function<void(ChiaviLog)> poi;
};

EqslUnconfirmedDialog::EqslUnconfirmedDialog(LudranoApp* parent, const QsoList& qsos_unconf, const QString& eq_user,
                                             const QString& eq_pass)
    : QDialog(parent), app_ref(parent), m_user(eq_user), m_pass(eq_pass)
{
    // Closing destroys the object, so a callback that can outlive the window must not hold a bare
    // pointer to it; scrivi_in_sottofondo() uses a QPointer for that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("📥 eQSL non abbinate — revisione"));
    resize(900, 560);

    auto* l = new QVBoxLayout(this);
    lbl_titolo = etichetta_testo(QStringLiteral("📥 … eQSL non abbinate al tuo log"), 13, nullptr, true);
    lbl_titolo->setObjectName(QStringLiteral("lbl_titolo"));
    l->addWidget(lbl_titolo);
    auto* aiuto = etichetta_testo(QStringLiteral("☑ = SWL (pre-rilevato).  Clicca colonna SWL per modificare. I QSO SWL vanno in "
                                           "swl_log.adi, gli altri puoi salvarli separatamente."),
                            10, "#718096");
    aiuto->setWordWrap(true);
    aiuto->setMaximumWidth(860);
    l->addWidget(aiuto);

    tabella = new QTableView(this);
    tabella->setObjectName(QStringLiteral("tabella"));
    m_modello = new Modello(this);
    tabella->setModel(m_modello);
    tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella->setTabKeyNavigation(false); // Tab leaves a read-only grid
    tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabella->setWordWrap(false);
    tabella->verticalHeader()->setVisible(false);
    // One height for every row: the view lays out 300,000 rows without asking each one.
    tabella->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabella->verticalHeader()->setDefaultSectionSize(22);
    // One starting width per column, in column order. The last column stretches over whatever the
    // others leave, so its 300 does not fix its final width.
    const int larghezze[] = {45, 140, 75, 50, 55, 60, 300};
    for (int c = 0; c < NumColonne; ++c) {
        tabella->setColumnWidth(c, larghezze[c]);
        tabella->horizontalHeader()->setSectionResizeMode(c, c == ColTipo ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    tabella->setStyleSheet(QStringLiteral(
        "QTableView { background: #0D0D0D; color: #E2E8F0; font-family: Arial; font-size: 9pt; "
        "border: 1px solid #0D0D0D; gridline-color: #1A1A1A; }"
        "QHeaderView::section { background: #1A365D; color: white; font-family: Arial; font-size: 9pt; "
        "font-weight: bold; border: none; padding: 2px; }"));
    // Mouse presses in an item view arrive at its viewport, so a filter on the table itself would
    // not see the clicks on the SWL column.
    tabella->viewport()->installEventFilter(this);
    l->addWidget(tabella, 1);

    auto* legenda = new QHBoxLayout;
    legenda->addWidget(etichetta_testo(QStringLiteral("🟢 SWL con QSO nel log (OK)"), 9, "#48BB78"));
    legenda->addWidget(etichetta_testo(QStringLiteral("🟡 SWL senza QSO corrispondente (verificare)"), 9, "#F6AD55"));
    legenda->addWidget(etichetta_testo(QStringLiteral("🔵 QSO non abbinato"), 9, "#90CDF4"));
    legenda->addStretch(1);
    l->addLayout(legenda);

    auto* riga_path = new QHBoxLayout;
    riga_path->addWidget(etichetta_testo(QStringLiteral("swl_log.adi:"), 10, "#718096"));
    entry_path = new QLineEdit(path_default(), this);
    entry_path->setObjectName(QStringLiteral("entry_path"));
    riga_path->addWidget(entry_path, 1);
    auto* sfoglia = new QPushButton(QStringLiteral("…"), this);
    sfoglia->setObjectName(QStringLiteral("btn_sfoglia"));
    connect(sfoglia, &QPushButton::clicked, this, [this] {
        const QString p = prompts().save_file(this, QStringLiteral("swl_log.adi"), QStringLiteral("swl_log.adi"),
                                              QStringLiteral(".adi"), QStringLiteral("ADIF (*.adi *.adif)"));
        // An empty answer leaves the path in the field as it was.
        if (!p.isEmpty())
            entry_path->setText(p);
    });
    riga_path->addWidget(sfoglia);
    l->addLayout(riga_path);

    auto* pulsanti = new QHBoxLayout;
    lbl_conteggi = etichetta_testo(QString(), 9, "#718096");
    lbl_conteggi->setObjectName(QStringLiteral("lbl_conteggi"));
    // The counts wrap, so that the buttons beside them fit the window's own width.
    lbl_conteggi->setWordWrap(true);
    pulsanti->addWidget(lbl_conteggi, 1);
    auto* salva = pulsante(this, QStringLiteral("💾 Salva SWL in swl_log.adi"), "#2B6CB0", "#1A365D", true);
    salva->setObjectName(QStringLiteral("btn_salva_swl"));
    connect(salva, &QPushButton::clicked, this, &EqslUnconfirmedDialog::_salva_swl);
    auto* carica = pulsante(this, QStringLiteral("📤 Carica swl_log.adi su eQSL"), "#276749", "#2F855A", true);
    carica->setObjectName(QStringLiteral("btn_upload"));
    connect(carica, &QPushButton::clicked, this, &EqslUnconfirmedDialog::_upload_swl_log_eqsl);
    auto* altri = pulsante(this, QStringLiteral("💾 Salva altri come ADIF"), "#4A5568", "#2D3748", false);
    altri->setObjectName(QStringLiteral("btn_salva_altri"));
    connect(altri, &QPushButton::clicked, this, &EqslUnconfirmedDialog::_salva_non_swl);
    auto* chiudi = pulsante(this, T("cm_chiudi"), "#718096", "#4A5568", false);
    chiudi->setObjectName(QStringLiteral("btn_chiudi"));
    chiudi->setFixedWidth(80);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
    // The Close button is left out, so it stays usable while the rows are being built and while a
    // save runs.
    m_azioni = {salva, carica, altri};
    for (QPushButton* b : {salva, carica, altri, chiudi})
        pulsanti->addWidget(b);
    l->addLayout(pulsanti);
    // m_pronta is still false here, so this turns the three actions off until the rows arrive.
    aggiorna_pulsanti();
    solo_principale_predefinito(this);

    // The rows on the worker: the records handed in are downloaded ones, which nothing else
    // changes; the side log is read there too. The build belongs to the main window, so that
    // this window's closing leaves it to stop on its own.
    auto fermo = std::make_shared<std::atomic<bool>>(false);
    // The job captures copies of all it needs and no pointer to the dialog, which may close first.
    // The stop flag is shared between the job and the stop callback, so neither depends on the
    // other's lifetime. The side log is read at the default path; a path typed later matters only
    // to saving and uploading.
    m_costruzione = LavoroStaccato::avvia<std::optional<conferme::RigheRevisione>>(
        app_ref,
        [qsos = qsos_unconf, path = path_default(), fermo, passo = passo_righe]() -> std::optional<conferme::RigheRevisione> {
            if (passo)
                passo();
            // A build stopped before it began does not touch the disk.
            if (fermo->load())
                return std::nullopt;
            // A side log that is missing or cannot be opened leaves this text empty, so both cases
            // are treated like an empty file.
            QString testo;
            if (QFileInfo::exists(path)) {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    testo = QString::fromUtf8(f.readAll());
            }
            adif::Sorveglianza sorveglianza;
            // The raw pointer stays valid because the lambda's own shared_ptr keeps the flag alive
            // for the whole call.
            sorveglianza.fermo = fermo.get();
            return conferme::prepara_revisione(qsos, testo, &sorveglianza);
        },
        [this](std::optional<conferme::RigheRevisione> r) {
            if (!r)
                return;
            m_righe = std::move(r->righe);
            m_swl = std::move(r->swl);
            // Counted in full once; segna() then moves the number by one per click, so a click
            // needs no pass over all the rows.
            m_num_swl = std::count(m_swl.begin(), m_swl.end(), true);
            m_righe_pronte = true;
            mostra_se_pronta();
        },
        [fermo] { fermo->store(true); });
    // The log's records are read here, where they are changed.
    leggi_chiavi_log([this](ChiaviLog c) {
        // With a log short enough for one slice this runs before the constructor returns, ahead of
        // the worker's result. That is why each side raises its own flag and mostra_se_pronta()
        // waits for both.
        m_chiavi = std::move(c);
        m_chiavi_pronte = true;
        mostra_se_pronta();
    });
}

// Nothing here waits for the build or frees the rows: the build is told to stop, the rows and
// the log's keys (as many as the report and the log) go to a pool thread; the slices end with
// the window. An upload of the side log under way is stopped and left to end on its own.
EqslUnconfirmedDialog::~EqslUnconfirmedDialog()
{
    LavoroStaccato::lascia(m_costruzione);
    if (auto* upload = qobject_cast<SwlUploadDialog*>(progresso_upload.data()))
        upload->lascia(app_ref);
    // The order matters: first the row count drops to zero, then the view is told, and only then
    // are the rows moved away. Moving them earlier would leave the view with rows it could still
    // ask for.
    m_pronta = false;
    m_modello->mostra();
    libera_altrove(std::exchange(m_righe, {}), std::exchange(m_swl, {}), std::exchange(m_chiavi, {}));
    // The base class hides the window after this body, and a table still on the model would
    // ask it for rows of a window that is no longer there.
    tabella->setModel(nullptr);
}

// Keys the log as it is now and calls poi once, on the GUI thread, or not at all if the dialog
// goes first. poi may run before this function returns, so callers must have their own state set
// before the call.
void EqslUnconfirmedDialog::leggi_chiavi_log(std::function<void(ChiaviLog)> poi)
{
    auto s = std::make_shared<Indicizzazione>();
    // Copies the list, not the records behind it: contacts added to or removed from the log
    // between slices do not shift the position, while a record edited in place before its turn is
    // read with the edit.
    s->log = app_ref->qsos_caricati;
    s->poi = std::move(poi);
    leggi_avanti(s);
}

void EqslUnconfirmedDialog::leggi_avanti(std::shared_ptr<Indicizzazione> s)
{
    QElapsedTimer t;
    t.start();
    while (s->i < s->log.size()) {
        // Null entries are skipped but still counted in the position.
        if (const QsoPtr& q = s->log[s->i]) {
            // Only date and band decide this: a record lacking either goes to the incomplete set,
            // one without a mode can still be complete.
            const bool completa = !v(*q, "qso_date").isEmpty() && !v(*q, "band").isEmpty();
            (completa ? s->chiavi.complete : s->chiavi.incomplete).insert(conferme::chiave_log(*q));
        }
        // The clock is read after every 64 records and the slice ends once 8 ms have passed. At
        // 0.05 ms a record the checks fall at 3.2, 6.4 and 9.6 ms, so the slice yields after 192
        // records. The position is already advanced, so the next slice starts on a new record.
        if (++s->i % 64 == 0 && t.elapsed() >= 8) {
            // A zero timer lets the event loop handle input and painting first. Giving the dialog
            // as context means the slice does not run once the dialog is destroyed.
            QTimer::singleShot(0, this, [this, s] { leggi_avanti(s); });
            return;
        }
    }
    s->log.clear();
    s->poi(std::move(s->chiavi));
}

void EqslUnconfirmedDialog::mostra_se_pronta()
{
    if (!m_righe_pronte || !m_chiavi_pronte || m_pronta)
        return;
    // Must be set before the reset below, because the view then asks for the row count, which is
    // zero while this is false. It also makes this function act only once.
    m_pronta = true;
    m_modello->mostra();
    lbl_titolo->setText(QStringLiteral("📥 %1 eQSL non abbinate al tuo log").arg(m_righe.size()));
    aggiorna_conteggi();
    aggiorna_pulsanti();
}

// Works the button state out afresh from m_pronta and m_salvataggi, so it must be called after
// either of them changes.
void EqslUnconfirmedDialog::aggiorna_pulsanti()
{
    for (QPushButton* b : std::as_const(m_azioni))
        b->setEnabled(m_pronta && m_salvataggi == 0);
}

// The side log sits beside the open log: with /radio/log.adi it is /radio/swl_log.adi. With no log
// file open it goes to the home directory.
QString EqslUnconfirmedDialog::path_default() const
{
    const QString cartella =
        app_ref->filepath.isEmpty() ? QDir::homePath() : QFileInfo(app_ref->filepath).absolutePath();
    return QDir(cartella).filePath(QStringLiteral("swl_log.adi"));
}

QString EqslUnconfirmedDialog::path_scelto() const
{
    return entry_path->text().trimmed();
}

// The row must be below the model's row count; there is no range check here.
QString EqslUnconfirmedDialog::testo(int r, int c) const
{
    const Qso& q = *m_righe[r];
    switch (c) {
    case ColSwl:
        return m_swl[std::size_t(r)] ? QStringLiteral("☑") : QStringLiteral("☐");
    case ColCall:
        return v(q, "call").toUpper();
    case ColData: {
        const QString data = v(q, "qso_date");
        // 20240315 becomes 15/03/2024; a value that is not 8 characters long is shown as it
        // stands.
        return data.size() == 8 ? data.mid(6, 2) + u'/' + data.mid(4, 2) + u'/' + data.left(4) : data;
    }
    case ColUtc: {
        // Seconds are cut off: 143015 gives 14:30. Anything shorter than four characters is shown
        // unchanged.
        const QString ora = v(q, "time_on").left(4);
        return ora.size() == 4 ? ora.left(2) + u':' + ora.mid(2) : ora;
    }
    case ColBanda:
        return v(q, "band").toUpper();
    case ColModo:
        return v(q, "mode").toUpper();
    case ColTipo:
        if (!m_swl[std::size_t(r)])
            return QStringLiteral("❓ QSO — data/banda/modo non combacia");
        // Looks only among the complete keys, read when the window opened. A log record without
        // date or band therefore does not give the tick mark here, though the check in
        // _salva_swl() accepts it.
        return m_chiavi.complete.contains(conferme::chiave_log(q)) ? QStringLiteral("📻 SWL — ✓ QSO nel log")
                                                                   : QStringLiteral("📻 SWL — ⚠ nessun QSO nel log");
    default:
        return {};
    }
}

// Blue for a row not ticked as SWL, green for one whose key is in the log, orange for one whose
// key is not. The tests mirror those for the last column in testo(); change both together, or
// colour and text will disagree.
QColor EqslUnconfirmedDialog::colore(int r) const
{
    if (!m_swl[std::size_t(r)])
        return QColor(0x90, 0xCD, 0xF4);
    return m_chiavi.complete.contains(conferme::chiave_log(*m_righe[r])) ? QColor(0x48, 0xBB, 0x78) : QColor(0xF6, 0xAD, 0x55);
}

void EqslUnconfirmedDialog::aggiorna_conteggi()
{
    lbl_conteggi->setText(QStringLiteral("☑ %1 SWL (arancio)  ·  ❓ %2 QSO non abbinati (blu)")
                              .arg(m_num_swl)
                              .arg(m_righe.size() - m_num_swl));
}

// Flips one tick and keeps m_num_swl in step with it. This stays possible during a save, which
// works on the list taken when it began and so does not see later clicks.
void EqslUnconfirmedDialog::segna(int riga)
{
    if (!m_pronta || riga < 0 || riga >= m_righe.size())
        return;
    const bool swl = !m_swl[std::size_t(riga)];
    m_swl[std::size_t(riga)] = swl;
    m_num_swl += swl ? 1 : -1;
    m_modello->riga_cambiata(riga);
    aggiorna_conteggi();
}

bool EqslUnconfirmedDialog::eventFilter(QObject* o, QEvent* e)
{
    // The press is watched, not consumed, so the row is still selected as usual. Qt reports the
    // second press of a double-click as another event type, so a double-click flips the tick once.
    if (o == tabella->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        const QModelIndex i = tabella->indexAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && i.isValid() && i.column() == ColSwl)
            segna(i.row());
    }
    return QDialog::eventFilter(o, e);
}

// Collects the ticked rows in table order. _altri_selezionati() takes the rest by the opposite
// test, so each row falls in exactly one of the two lists.
QsoList EqslUnconfirmedDialog::_swl_selezionati() const
{
    QsoList out;
    for (qsizetype r = 0; r < m_righe.size(); ++r)
        if (m_swl[std::size_t(r)])
            out << m_righe[r];
    return out;
}

QsoList EqslUnconfirmedDialog::_altri_selezionati() const
{
    QsoList out;
    for (qsizetype r = 0; r < m_righe.size(); ++r)
        if (!m_swl[std::size_t(r)])
            out << m_righe[r];
    return out;
}

// Must run exactly once for each increment of m_salvataggi, on refusal and failure as well as
// success; otherwise the action buttons stay off.
void EqslUnconfirmedDialog::fine_salvataggio()
{
    m_annuncio_swl.reset();
    --m_salvataggi;
    aggiorna_pulsanti();
}

void EqslUnconfirmedDialog::_salva_swl()
{
    if (!m_pronta || in_salvataggio())
        return;
    const QsoList swl = _swl_selezionati();
    if (swl.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Nessun SWL selezionato (☑)."));
        return;
    }
    // Raised before the log is read, because a short log brings the callback at once, and that
    // callback may already lead to fine_salvataggio().
    ++m_salvataggi;
    // From the click on, the check of the rows is part of the write that closing waits for.
    m_annuncio_swl = std::make_unique<ScritturaAnnunciata>(app_ref);
    aggiorna_pulsanti();
    // The check reads the log as it is now, every record counted; the marked rows are keyed
    // on a worker (they are downloaded records, which nothing here changes).
    leggi_chiavi_log([this, swl](ChiaviLog indice) {
        auto fermo = std::make_shared<std::atomic<bool>>(false);
        // The keys sit behind a shared pointer, so copying the job does not copy the key sets.
        m_controllo_swl.avvia<QStringList>(
            [swl, indice = std::make_shared<const ChiaviLog>(std::move(indice)), fermo, passo = passo_controllo_swl] {
                if (passo)
                    passo();
                QStringList senza;
                for (qsizetype i = 0; i < swl.size(); ++i) {
                    // The stop flag is looked at on rows 0, 4096, 8192 and so on. Relaxed order is
                    // enough, since the flag guards no other data.
                    if (i % 4096 == 0 && fermo->load(std::memory_order_relaxed))
                        break;
                    const QString k = conferme::chiave_log(*swl[i]);
                    // More lenient than the table: a match among the incomplete records also
                    // counts. A row shown as having no contact in the log can therefore pass
                    // without being listed in the question.
                    if (!indice->complete.contains(k) && !indice->incomplete.contains(k))
                        senza << v(*swl[i], "call").toUpper();
                }
                return senza;
            },
            [this, swl](QStringList senza) { salva_swl_controllati(swl, senza); }, [fermo] { fermo->store(true); });
    });
}

// Ends the save begun in _salva_swl(). Both refusals must call fine_salvataggio() themselves; once
// the write has started, its completion callback does so.
void EqslUnconfirmedDialog::salva_swl_controllati(const QsoList& swl, const QStringList& senza)
{
    // With no unmatched call the question is skipped. Otherwise it gives the full number but names
    // at most ten: for 25 calls it says 25 and lists the first 10.
    if (!senza.isEmpty()
        && !prompts().ask_yes_no(this, QStringLiteral("Attenzione — SWL senza QSO"),
                                 QStringLiteral("%1 SWL selezionati NON hanno un QSO corrispondente nel log:\n\n%2\n\n"
                                                "Salvare comunque?")
                                     .arg(senza.size())
                                     .arg(senza.mid(0, 10).join(QStringLiteral(", "))))) {
        fine_salvataggio();
        return;
    }
    // Read now rather than at the click, so a path edited while the check was running is the one
    // used.
    const QString path = path_scelto();
    // SWL reports are not contacts: added to a file of the log they would come back as some.
    auto conferma = app_ref->_conferma_scrittura(this, path, {LudranoApp::Scrittura::AggiuntaRecord, swl.size()});
    if (!conferma) {
        fine_salvataggio();
        return;
    }
    scrivi_in_sottofondo(
        std::move(*conferma),
        [path, swl](const SorveglianzaScrittura& s) { return conferme::aggiungi_a_swl_log(path, swl, &s); },
        QStringLiteral("SWL"));
    // The write is under way on its own now.
    m_annuncio_swl.reset();
}

void EqslUnconfirmedDialog::_salva_non_swl()
{
    if (!m_pronta || in_salvataggio())
        return;
    // Taken before the file prompt and the confirmation, so the list stays the same whatever is
    // ticked later.
    const QsoList altri = _altri_selezionati();
    if (altri.isEmpty()) {
        prompts().info(this, QStringLiteral("Info"), QStringLiteral("Nessun QSO non-SWL da salvare."));
        return;
    }
    const QString path = prompts().save_file(this, T("dv_salva_non_abb"), QStringLiteral("eqsl_non_abbinati.adi"),
                                             QStringLiteral(".adi"), QStringLiteral("ADIF (*.adi *.adif)"));
    if (path.isEmpty())
        return;
    // The review's rows are downloaded records, not contacts of the log.
    auto conferma = app_ref->_conferma_scrittura(this, path, {LudranoApp::Scrittura::AltriRecord, altri.size()});
    if (!conferma)
        return;
    // Unlike the SWL save, no background check comes first, so the count goes up only once the
    // write is certain to be started and the early returns have nothing to undo.
    ++m_salvataggi;
    aggiorna_pulsanti();
    scrivi_in_sottofondo(
        std::move(*conferma),
        [path, altri](const SorveglianzaScrittura& s) {
            conferme::scrivi_adif_revisione(path, altri, &s);
            // The number reported to the operator is that of the rows handed over.
            return static_cast<int>(altri.size());
        },
        QStringLiteral("QSO"));
}

// Expects m_salvataggi to be raised already; the completion callback lowers it. The write belongs
// to the main window, so closing the dialog does not take its callback away.
void EqslUnconfirmedDialog::scrivi_in_sottofondo(LudranoApp::ScritturaConfermata conferma,
                                                 std::function<int(const SorveglianzaScrittura&)> scrivi,
                                                 const QString& cosa)
{
    // Copied first, because conferma is moved away in the call below and the final message still
    // needs the path.
    const QString path = conferma.path;
    scrivi_su_lavoratore(
        app_ref, std::move(conferma), std::move(scrivi),
        [d = QPointer<EqslUnconfirmedDialog>(this), app = app_ref, path, cosa](const EsitoSalvataggio& e) {
            // If the dialog has closed in the meantime, the message appears over the main window
            // and there are no buttons to restore.
            QWidget* dove = d ? static_cast<QWidget*>(d.data()) : app;
            if (d)
                d->fine_salvataggio();
            if (!e.errore.isEmpty()) {
                prompts().error(dove, T("dxc_errore"), e.errore);
                return;
            }
            prompts().info(dove, QStringLiteral("Salvato"),
                           QStringLiteral("%1 %2 salvati in:\n%3").arg(e.scritti).arg(cosa, path));
        });
}

// Sends the file at the chosen path as it is on disk, not the rows ticked now: ticks changed since
// the last save are not part of the upload.
void EqslUnconfirmedDialog::_upload_swl_log_eqsl()
{
    if (!m_pronta || in_salvataggio())
        return;
    // The trimming serves this test alone; user and password are passed on exactly as given.
    if (m_user.trimmed().isEmpty() || m_pass.trimmed().isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("Credenziali eQSL non configurate nel profilo operatore."));
        return;
    }
    const QString path = path_scelto();
    if (!QFileInfo(path).isFile()) {
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("File non trovato:\n%1\n\nPrima salva gli SWL con '💾 Salva SWL in swl_log.adi'.")
                              .arg(path));
        return;
    }
    if (!prompts().ask_yes_no(this, QStringLiteral("Conferma upload"),
                              QStringLiteral("Caricare '%1' su eQSL?\n\nLe conferme SWL saranno visibili nell'inbox eQSL "
                                             "degli SWL.")
                                  .arg(QFileInfo(path).fileName())))
        return;
    // The reading and the request run on the progress window's worker, whose Cancel aborts
    // the request.
    auto* dlg = new SwlUploadDialog(this, m_user, m_pass);
    // Remembered so that the destructor can find an upload still running and detach it from this
    // window.
    progresso_upload = dlg;
    dlg->show();
    dlg->avvia(path);
}

// Qt brings accepting, rejecting and closing a visible dialog through here, which makes it the one
// place to restore the theme. The flag keeps a repeated call from restoring it twice.
void EqslUnconfirmedDialog::done(int r)
{
    if (!m_tema_ripristinato) {
        m_tema_ripristinato = true;
        app_ref->_ripristina_tema_ttk();
    }
    QDialog::done(r);
}

} // namespace ludrano
