/*
 * Lists contacts received over UDP in a table and hands copies of the acceptable ones to the log
 * through a callback. The receiver is built on _queue; a timer drains that queue, motivo_rifiuto
 * judges the records, and the rows pass through a holding list into the table, while auto-add
 * sends the accepted ones to the log without waiting for the rows. ModelloWsjtx keeps records and
 * refusal reasons in parallel lists, so display and manual add work from the same row number.
 * Start and stop act on the receiver alone: the timer runs from construction until the window
 * closes.
 */
#include "gui/dialogs/wsjtx_listener.h"

#include "config.h"
#include "gui/prompts.h"
#include "gui/righe_in_cima.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {


struct Colonna {
    const char* chiave;
    int larghezza;
};
// The position here is the column number that data() switches on, so inserting or moving a column
// means changing the cases there too: 2 is the call, 7 the grid square.
constexpr Colonna kColonne[] = {{"wsx_col_data", 80}, {"dxc_col_utc", 60},  {"wsx_col_call", 100},
                                {"dxc_col_banda", 60}, {"dxc_col_modo", 60}, {"wsx_col_inv", 50},
                                {"wsx_col_ric", 50},   {"wsx_col_grid", 70}};

QLabel* etichetta_stilata(const QString& testo, QWidget* parent, const QString& foglio)
{
    auto* l = new QLabel(testo, parent);
    // By default QLabel guesses the format and would render markup found in a text, such as an
    // address shown in the status line.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(foglio);
    return l;
}

} // namespace

// The received records, newest first: each row is its record, whatever rows come above it.
class ModelloWsjtx : public QAbstractTableModel {
public:
    explicit ModelloWsjtx(QObject* parent) : QAbstractTableModel(parent)
    {
        for (const Colonna& c : kColonne)
            m_titoli << T(c.chiave);
    }

    // Puts the records at the top, each above the one before it, each with why it may not
    // go into the log (empty when it may).
    void in_cima(std::span<const QsoPtr> records, const QStringList& motivi)
    {
        if (records.empty())
            return;
        QsoList nuovo;
        QStringList nuovi_motivi;
        nuovo.reserve(m_righe.size() + static_cast<qsizetype>(records.size()));
        // The index is tested and then lowered, so the loop goes from the last record down to 0.
        // Arrivals A, B, C become rows C, B, A above the old ones. The reason is read at the same
        // index, and value() gives an empty one if motivi is shorter.
        for (auto i = static_cast<qsizetype>(records.size()); i-- > 0;) {
            nuovo.append(records[static_cast<std::size_t>(i)]);
            nuovi_motivi.append(motivi.value(i));
        }
        nuovo.append(m_righe);
        nuovi_motivi.append(m_motivi);
        // Both lists are complete by now, so the members change only between begin and end, as Qt
        // requires. The range is inclusive: three records take rows 0 to 2, and Qt moves the
        // selection and persistent indexes down by three.
        beginInsertRows({}, 0, static_cast<int>(records.size()) - 1);
        m_righe = std::move(nuovo);
        m_motivi = std::move(nuovi_motivi);
        endInsertRows();
    }
    // Outside the list, value() returns a default-constructed item instead of asserting. An empty
    // reason therefore does not prove that the row exists.
    QsoPtr record(int riga) const { return m_righe.value(riga); }
    QString motivo(int riga) const { return m_motivi.value(riga); }

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(m_righe.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : std::size(kColonne); }

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= m_righe.size())
            return {};
        if (role == Qt::TextAlignmentRole)
            return Qt::AlignCenter;
        // A refused contact stays in the list, marked, with the reason at hand.
        const QString& motivo = m_motivi[i.row()];
        if (role == Qt::ToolTipRole)
            return motivo.isEmpty() ? QVariant() : QVariant(T("wsx_rifiutato", {{"msg", motivo}}));
        // An invalid QVariant leaves the text colour of an accepted row to the view.
        if (role == Qt::ForegroundRole)
            return motivo.isEmpty() ? QVariant() : QVariant(QColor(QStringLiteral("#F56565")));
        if (role != Qt::DisplayRole)
            return {};
        const Qso& q = *m_righe[i.row()];
        switch (i.column()) {
        case 0:
            return q.get(u"qso_date");
        case 1:
            // Hours and minutes are enough for the list: 183045 shows as 1830. The record keeps
            // the full time.
            return q.get(u"time_on").left(4);
        case 2:
            if (!motivo.isEmpty()) {
                // If call_visibile() leaves nothing to show, a dash takes its place, so the
                // refusal mark is not left standing alone.
                const QString call = call_visibile(q.get(u"call"));
                return QStringLiteral("✗ ") + (call.isEmpty() ? QStringLiteral("—") : call);
            }
            return q.get(u"call");
        case 3:
            return q.get(u"band");
        case 4:
            return q.get(u"mode");
        case 5:
            return q.get(u"rst_sent");
        case 6:
            return q.get(u"rst_rcvd");
        case 7:
            return q.get(u"gridsquare");
        }
        return {};
    }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // The vertical heading gets nothing, where the base class would number the rows.
        if (o != Qt::Horizontal || s < 0 || s >= m_titoli.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_titoli[s];
        if (role == Qt::TextAlignmentRole)
            return Qt::AlignCenter;
        return {};
    }

private:
    QsoList m_righe;
    QStringList m_motivi; // one per row
    QStringList m_titoli;
};

// _queue is declared ahead of m_ricevitore in the class, so it is constructed before the receiver
// that refers to it and destroyed after it. Keep that order when moving members.
WSJTXListener::WSJTXListener(QWidget* parent, ContestoWsjtx app_ref, TempiWsjtx tempi)
    : QWidget(parent, Qt::Window), m_app(std::move(app_ref)), m_tempi(tempi), m_ricevitore(_queue)
{
    // An accepted close also deletes the window and the rows it lists, so a pointer to it must not
    // be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    crea_interfaccia();
    esc_chiude(this, [this] { _chiudi(); });
    connect(&m_coda_timer, &QTimer::timeout, this, &WSJTXListener::_processa_coda);
    m_coda_timer.start(m_tempi.coda_ms);
}

WSJTXListener::~WSJTXListener() = default;

void WSJTXListener::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show brings the window forward; a later one, after a hide for example, leaves
    // the window order alone.
    if (!m_mostrata) {
        m_mostrata = true;
        in_primo_piano(this);
    }
}

void WSJTXListener::crea_interfaccia()
{
    const bool dark = tema_scuro();
    setWindowTitle(T("wsx_titolo"));
    resize(720, 480);
    setMinimumSize(560, 360);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->setSpacing(8);

    auto* alto = new QHBoxLayout;
    alto->setSpacing(6);
    alto->addWidget(etichetta_stilata(T("wsx_indirizzo"), this, foglio_etichetta(dark, kTesto, 11)));
    m_indirizzo = new QLineEdit(this);
    m_indirizzo->setObjectName(QStringLiteral("entry_indirizzo"));
    m_indirizzo->setPlaceholderText(QStringLiteral("127.0.0.1"));
    m_indirizzo->setFixedWidth(120);
    alto->addWidget(m_indirizzo);
    alto->addWidget(etichetta_stilata(T("wsx_porta"), this, foglio_etichetta(dark, kTesto, 11)));
    m_porta = new QLineEdit(QStringLiteral("2237"), this);
    m_porta->setObjectName(QStringLiteral("entry_porta"));
    m_porta->setFixedWidth(70);
    alto->addWidget(m_porta);
    m_btn = new QPushButton(this);
    m_btn->setObjectName(QStringLiteral("btn_avvia"));
    m_btn->setFixedSize(130, 28);
    connect(m_btn, &QPushButton::clicked, this, &WSJTXListener::_toggle);
    alto->addWidget(m_btn);
    alto->addStretch(1);
    lay->addLayout(alto);
    // Status and auto-add under the entries: in one row they would not fit the window.
    auto* stato_riga = new QHBoxLayout;
    m_stato = etichetta_stilata(QString(), this, {});
    m_stato->setObjectName(QStringLiteral("lbl_stato"));
    stato_riga->addWidget(m_stato);
    stato_riga->addStretch(1);
    _auto_add = new QCheckBox(T("wsx_auto_add"), this);
    _auto_add->setObjectName(QStringLiteral("chk_auto_add"));
    stato_riga->addWidget(_auto_add);
    lay->addLayout(stato_riga);
    // These two calls write to m_btn and m_stato, so they must follow their creation. They give
    // the window the same stopped look as _stop().
    pulsante(false);
    stato(T("wsx_fermo"), "grey");

    m_modello = new ModelloWsjtx(this);
    m_tabella = new QTableView(this);
    m_tabella->setObjectName(QStringLiteral("tabella_qso"));
    m_tabella->setModel(m_modello);
    imposta_tabella_scura(m_tabella, 24);
    // The header has its sections only once the model is set, so the widths come after setModel().
    for (int c = 0; c < static_cast<int>(std::size(kColonne)); ++c)
        m_tabella->setColumnWidth(c, kColonne[c].larghezza);
    lay->addWidget(m_tabella, 1);

    auto* basso = new QHBoxLayout;
    basso->setSpacing(10);
    auto* aggiungi = new QPushButton(T("wsx_aggiungi_sel"), this);
    aggiungi->setObjectName(QStringLiteral("btn_aggiungi_sel"));
    aggiungi->setFixedHeight(28);
    aggiungi->setStyleSheet(foglio_pulsante(dark, uguale("#2B6CB0"), uguale("#1A4480"), kBianco, 11));
    connect(aggiungi, &QPushButton::clicked, this, &WSJTXListener::_aggiungi_selezionato);
    basso->addWidget(aggiungi, 0, Qt::AlignTop);
    // The hint is longer than the row: it wraps in the room beside the button.
    QLabel* info = etichetta_stilata(T("wsx_info"), this, foglio_etichetta(dark, uguale("grey"), 10));
    info->setObjectName(QStringLiteral("lbl_info"));
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    basso->addWidget(info, 1);
    lay->addLayout(basso);
}

void WSJTXListener::stato(const QString& testo, const char* colore)
{
    m_stato->setText(testo);
    m_stato->setStyleSheet(foglio_etichetta(tema_scuro(), uguale(colore), 11));
}

// The text names what the next click does, not the current state: while listening, the button
// offers to stop.
void WSJTXListener::pulsante(bool in_ascolto)
{
    m_btn->setText(T(in_ascolto ? "wsx_ferma" : "wsx_avvia"));
    m_btn->setStyleSheet(in_ascolto
                             ? foglio_pulsante(tema_scuro(), uguale("#9C4221"), uguale("#7B3618"), kBianco, 11)
                             : foglio_pulsante(tema_scuro(), uguale("#276749"), uguale("#2F855A"), kBianco, 11));
}

void WSJTXListener::_toggle()
{
    // The receiver's own state decides, so a failed start leaves the next click as another attempt
    // to start.
    if (_running())
        _stop();
    else
        _start();
}

void WSJTXListener::_start()
{
    bool ok = false;
    // The port goes to avvia() as a 64-bit number: narrowed to 16 bits here, 70000 would arrive as
    // 4464.
    const qint64 porta = m_porta->text().trimmed().toLongLong(&ok);
    if (!ok) {
        prompts().warning(this, T("wsx_porta_invalida"), T("wsx_porta_num"));
        return;
    }
    const QString indirizzo = m_indirizzo->text().trimmed();
    const bool multicast = RicevitoreWsjtx::indirizzo_multicast(indirizzo);
    const QString errore = m_ricevitore.avvia(indirizzo, porta);
    // Failure comes back as text. Returning here leaves the status and the button as they were,
    // still showing the stopped state.
    if (!errore.isEmpty()) {
        prompts().error(this, T("wsx_errore"), T("wsx_porta_apri_err", {{"porta", porta}, {"ex", errore}}));
        return;
    }
    // The address shown is the one the receiver reports, because the entry may be empty. The
    // multicast flag only chooses the wording.
    stato(T(multicast ? "wsx_ascolto_mc" : "wsx_ascolto", {{"addr", m_ricevitore.indirizzo()}, {"porta", porta}}),
          "#48BB78");
    pulsante(true);
}

void WSJTXListener::_stop()
{
    // The timer keeps running, so whatever is still in _queue reaches the table at a later tick.
    m_ricevitore.ferma();
    stato(T("wsx_fermo"), "grey");
    pulsante(false);
}

void WSJTXListener::_chiudi()
{
    close();
}

// Esc, through _chiudi(), and the window's own close button both end up here, so the receiver
// needs stopping in this one place.
void WSJTXListener::closeEvent(QCloseEvent* e)
{
    m_ricevitore.ferma();
    m_coda_timer.stop();
    e->accept();
}

void WSJTXListener::_processa_coda()
{
    const std::deque<QsoPtr> arrivati = _queue.prendi_tutti();
    if (arrivati.empty()) {
        // Rows kept back for a resting pointer go in once it has left.
        if (!m_in_attesa.isEmpty())
            metti_in_cima({}, {});
        return;
    }
    // A deque is not contiguous and cannot back a span, so the pointers are copied into a vector;
    // the records themselves are shared.
    const std::vector<QsoPtr> blocco(arrivati.begin(), arrivati.end());
    mostra_blocco(blocco);
}

void WSJTXListener::_mostra(const QsoPtr& record)
{
    // The span looks at the caller's pointer without copying it, so it is valid only during this
    // call.
    mostra_blocco({&record, 1});
}

void WSJTXListener::mostra_blocco(std::span<const QsoPtr> records)
{
    QStringList motivi;
    std::vector<QsoPtr> accettati;
    // motivi gets an entry per record, empty when accepted, and so stays aligned with records. For
    // good, bad, good it holds three entries while accettati holds two records.
    for (const QsoPtr& r : records) {
        motivi << motivo_rifiuto(*r);
        if (motivi.back().isEmpty())
            accettati.push_back(r);
    }
    metti_in_cima(records, motivi);
    // One insert for the whole drain: the log ends as it would after one insert per record.
    if (_auto_add->isChecked())
        _add_al_log(accettati);
}

void WSJTXListener::metti_in_cima(std::span<const QsoPtr> records, const QStringList& motivi)
{
    // New records join those already waiting, in order of arrival, so both go in as one block. A
    // call with two empty lists just tries the waiting ones again.
    for (const QsoPtr& r : records)
        m_in_attesa.append(r);
    m_motivi_in_attesa += motivi;
    if (m_in_attesa.isEmpty())
        return;
    const int k = static_cast<int>(m_in_attesa.size());
    // This must be asked before the insert, with the size of the whole block: two waiting and
    // three new give k = 5. No value means the rows have to wait, and both lists stay filled for a
    // later tick. Otherwise the result goes to dopo_la_cima() after the insert, with the same k.
    const std::optional<PrimaDellaCima> p = prima_della_cima(m_tabella, k);
    if (!p)
        return;
    m_modello->in_cima({m_in_attesa.constData(), static_cast<std::size_t>(m_in_attesa.size())}, m_motivi_in_attesa);
    // Cleared only after in_cima() has copied the pointers, since its span looks straight into
    // this list.
    m_in_attesa.clear();
    m_motivi_in_attesa.clear();
    dopo_la_cima(m_tabella, *p, k);
}

QsoPtr WSJTXListener::_qso_ricevuti(int riga) const
{
    return m_modello->record(riga);
}

QString WSJTXListener::rifiuto(int riga) const
{
    return m_modello->motivo(riga);
}

// Records still waiting in m_in_attesa are not counted.
int WSJTXListener::righe() const
{
    return m_modello->rowCount();
}

void WSJTXListener::_aggiungi_selezionato()
{
    QList<int> righe;
    // The table shows the model directly, with no sorting proxy between them, so a view row is
    // also the row of its record and reason.
    for (const QModelIndex& i : m_tabella->selectionModel()->selectedRows())
        righe << i.row();
    if (righe.isEmpty()) {
        prompts().info(this, T("wsx_no_sel"), T("wsx_sel_qso"));
        return;
    }
    // The selection's order depends on how the rows were picked. Sorting gives table order, newest
    // first: picking row 4 and then row 1 hands over 1, 4.
    std::sort(righe.begin(), righe.end());
    std::vector<QsoPtr> scelti;
    int rifiutati = 0;
    for (int r : righe) {
        if (m_modello->motivo(r).isEmpty())
            scelti.push_back(m_modello->record(r));
        else
            ++rifiutati;
    }
    _add_al_log(scelti);
    // If the selection held only refused rows, scelti is empty: the log is not called, and the
    // message gives 0 added and the refused count below it.
    QString testo = T("wsx_n_aggiunti", {{"n", static_cast<int>(scelti.size())}});
    if (rifiutati > 0)
        testo += u'\n' + T("wsx_n_rifiutati", {{"n", rifiutati}});
    prompts().info(this, T("wsx_aggiunti"), testo);
}

void WSJTXListener::_add_al_log(const QsoPtr& record)
{
    _add_al_log({&record, 1});
}

void WSJTXListener::_add_al_log(std::span<const QsoPtr> records)
{
    // Looked up at the first call and kept, so the loop below compares ids rather than names.
    static const FieldId data_off = field_id(u"qso_date_off");
    static const FieldId ora_off = field_id(u"time_off");
    QsoList nuovi;
    nuovi.reserve(static_cast<qsizetype>(records.size()));
    for (const QsoPtr& r : records) {
        // A record of its own for the log: adding a row twice gives two contacts.
        auto q = make_qso();
        // The copy skips the two end fields while the listed record keeps them: a contact with
        // call, qso_date, time_on, qso_date_off and time_off reaches the log with three fields.
        for (int i = 0; i < r->size(); ++i)
            if (r->id_at(i) != data_off && r->id_at(i) != ora_off)
                q->set(r->id_at(i), r->value_at(i));
        nuovi.append(std::move(q));
    }
    // The callback may be unset. An empty batch is not passed on, which spares the main window a
    // sort and a redraw for nothing.
    if (m_app.aggiungi_al_log && !nuovi.isEmpty())
        m_app.aggiungi_al_log(nuovi);
}

} // namespace ludrano
