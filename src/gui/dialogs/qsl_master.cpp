/*
 * Lists the contacts handed over at opening, lets the operator tick some, prints their labels into
 * a PDF, marks them as sent and looks up their managers. The filters rebuild _qso_filtrati, which
 * the grid shows, from qsos_tutti, which stays as it was at opening; _selected holds positions in
 * qsos_tutti, so ticks outlive a change of filter, and _idx_map leads from a record back to its
 * position. The list shares its records with the log, so a mark made here changes the log itself.
 * A print works on copies in a worker, and _fine_stampa marks the records once the file is
 * written. _modifiche_pendenti remembers those marks until they are saved, and _chiudi asks about
 * them.
 */
#include "gui/dialogs/qsl_master.h"

#include "config.h"
#include "core/adif.h"
#include "core/etichette_qsl.h"
#include "core/filtro_qso.h"
#include "core/orologio.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stampa_pdf.h"
#include "gui/dialogs/progresso_pdf.h"
#include "gui/dialogs/qsl_manager.h"
#include "gui/lavoro_in_corso.h"
#include "gui/lavoro_staccato.h"
#include "gui/tema.h"
#include "net/qsl_manager.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/widgets/calendar_popup.h"
#include "pdf/canvas.h"
#include "pdf/etichette_qsl.h"
#include "pdf/lavoro_pdf.h"
#include "platform/opener.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

// Sheet for this window's coloured buttons, at size 9. The dark flag is held at false, so the
// buttons do not follow the theme.
QString pulsante(const char* faccia, const char* hover, const char* testo = "white")
{
    return foglio_pulsante(false, uguale(faccia), uguale(hover), uguale(testo), 9);
}

// The dialog of a new custom format; on Apply it hands the format to the window.
class FormatoCustomDialog : public QDialog {
public:
    // The window is both the parent and the receiver of the new format, so it must outlive this
    // dialog. campi follows the order in which FormatoEtichetta is filled in _applica: width,
    // height, columns, rows, left and top margin, horizontal and vertical gap. The other methods
    // pick the fields by that index.
    explicit FormatoCustomDialog(QSLMasterDialog* finestra) : QDialog(finestra), m_finestra(finestra)
    {
        setObjectName(QStringLiteral("formato_custom"));
        setWindowTitle(T("etq_format_pers"));
        setFixedSize(360, 460);
        auto* v = new QVBoxLayout(this);
        auto* titolo = new QLabel(T("etq_format_pers"), this);
        titolo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt;"));
        v->addWidget(titolo);
        auto* g = new QGridLayout;
        auto* lbl_nome = new QLabel(T("etq_nome_formato"), this);
        lbl_nome->setStyleSheet(QStringLiteral("font-weight: bold;"));
        nome = new QLineEdit(this);
        nome->setObjectName(QStringLiteral("nome"));
        nome->setPlaceholderText(T("etq_nome_ph"));
        nome->setFixedWidth(160);
        g->addWidget(lbl_nome, 0, 0);
        g->addWidget(nome, 0, 1);
        const std::pair<const char*, const char*> righe[] = {
            {"Larghezza (mm):", "51"},  {"Altezza (mm):", "27"},    {"Colonne:", "4"},
            {"Righe:", "11"},           {"Margine sin (mm):", "3.0"}, {"Margine sup (mm):", "0.0"},
            {"Gap oriz (mm):", "0.0"},  {"Gap vert (mm):", "0.0"}};
        // Runs in step with righe above: entry i of both describes campi[i]. A change of order in
        // one must be made in the other and in the indices used by aggiorna_info and _applica.
        const char* nomi[] = {"LW_MM", "LH_MM", "COLS", "ROWS", "ML_MM", "MT_MM", "GH_MM", "GV_MM"};
        for (int i = 0; i < 8; ++i) {
            auto* e = new QLineEdit(QString::fromLatin1(righe[i].second), this);
            e->setObjectName(QString::fromLatin1(nomi[i]));
            e->setFixedWidth(80);
            e->setAlignment(Qt::AlignCenter);
            g->addWidget(new QLabel(QString::fromUtf8(righe[i].first), this), i + 1, 0);
            g->addWidget(e, i + 1, 1);
            campi[i] = e;
            // Only width, height, columns and rows appear in the summary line, so the margins and
            // gaps need not refresh it.
            if (i < 4)
                connect(e, &QLineEdit::textEdited, this, [this] { aggiorna_info(); });
        }
        v->addLayout(g);
        info = new QLabel(this);
        info->setObjectName(QStringLiteral("lbl_info"));
        info->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg(leggibile(QStringLiteral("#276749"), tema_scuro())));
        v->addWidget(info);
        v->addStretch(1);
        QPushButton* applica = nullptr;
        v->addLayout(riga_applica_annulla(this, &applica));
        // The shared button row creates the Cancel button, so it is found by its object name; if
        // there is none by that name, nothing is relabelled.
        if (auto* annulla = findChild<QPushButton*>(QStringLiteral("annulla")))
            annulla->setText(T("pref_annulla"));
        connect(applica, &QPushButton::clicked, this, [this] { _applica(); });
        aggiorna_info();
    }

    // Refreshes the summary while the operator types. A half-typed or unreadable number empties
    // the line without a message, as complaints wait for _applica. Ranges are not judged here.
    void aggiorna_info()
    {
        const auto lw = qsl::leggi_decimale(campi[0]->text());
        const auto lh = qsl::leggi_decimale(campi[1]->text());
        const auto c = qsl::leggi_intero(campi[2]->text());
        const auto r = qsl::leggi_intero(campi[3]->text());
        if (!lw || !lh || !c || !r) {
            info->clear();
            return;
        }
        // The product is taken in 64 bits because the typed numbers have no limit yet: 100000
        // columns by 100000 rows make 10,000,000,000, more than an int holds. The defaults, 4 by
        // 11, show 44.
        info->setText(QStringLiteral("%1×%2 = %3 etichette/foglio  |  %4×%5mm")
                          .arg(*c)
                          .arg(*r)
                          .arg(qint64(*c) * *r)
                          .arg(qsl::decimale(*lw), qsl::decimale(*lh)));
    }

    // The checks run from the plain to the particular: readable numbers, a format that
    // difetto_formato accepts, then a name. A failed check shows its message and leaves the dialog
    // open with the entries as typed; only a full pass reaches the window and closes this dialog.
    void _applica()
    {
        // Slots 2 and 3 stay empty: columns and rows are whole numbers and are read apart, into c
        // and r.
        std::optional<double> d[8];
        for (int i : {0, 1, 4, 5, 6, 7})
            d[i] = qsl::leggi_decimale(campi[i]->text());
        const auto c = qsl::leggi_intero(campi[2]->text());
        const auto r = qsl::leggi_intero(campi[3]->text());
        const bool numeri = d[0] && d[1] && c && r && d[4] && d[5] && d[6] && d[7];
        // The test on numeri comes first, since the values after it may be read only once they are
        // known to be there. Margins and gaps need only be numbers at this point.
        if (!numeri || *d[0] <= 0 || *d[1] <= 0 || *c < 1 || *r < 1) {
            prompts().warning(this, QStringLiteral("Attenzione"),
                              QStringLiteral("Inserisci valori numerici validi per tutti i campi."));
            return;
        }
        const FormatoEtichetta f{*d[0], *d[1], *c, *r, *d[4], *d[5], *d[6], *d[7], QStringLiteral("A4")};
        if (const auto difetto = difetto_formato(f)) {
            prompts().warning(this, QStringLiteral("Attenzione"), T("etq_formato_non_valido", {{"err", *difetto}}));
            return;
        }
        const QString n = nome->text().trimmed();
        if (n.isEmpty()) {
            prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Inserisci un nome per il formato."));
            nome->setFocus();
            return;
        }
        // The key holds the size and the grid besides the name, and ends for 4 by 11 in "4×11 =
        // 44/A4". The same name with another size is thus a separate format, while the same name,
        // size and grid with new margins replaces the old one in aggiungi_formato.
        const QString chiave = QStringLiteral("%1  (%2×%3mm — %4×%5 = %6/A4)")
                                   .arg(n, qsl::decimale(f.LW_MM), qsl::decimale(f.LH_MM))
                                   .arg(f.COLS)
                                   .arg(f.ROWS)
                                   .arg(f.COLS * f.ROWS);
        m_finestra->aggiungi_formato(chiave, f);
        accept();
    }

    QLineEdit* nome = nullptr;
    QLineEdit* campi[8] = {};
    QLabel* info = nullptr;

private:
    QSLMasterDialog* m_finestra;
};

} // namespace

// The grid's rows: the window's view, coloured by the state of each contact.
class RigheQslModel : public QAbstractTableModel {
public:
    // The model keeps no rows of its own and reads the window's lists at each call. Whoever
    // changes _qso_filtrati or the ticks must therefore tell it, through ricarica or
    // riga_cambiata.
    explicit RigheQslModel(QSLMasterDialog* d) : QAbstractTableModel(d), m_d(d) {}

    // A valid parent means a cell, and cells have no children: a table model must answer 0 there.
    int rowCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : static_cast<int>(m_d->_qso_filtrati.size());
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 10; }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        static const char* titoli[] = {"☑", "Data", "UTC", "Callsign", "Banda", "Modo", "RST TX", "RST RX",
                                       "Country", "QSL_SENT"};
        if (o != Qt::Horizontal || s < 0 || s >= 10)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(titoli[s]);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }

    // Two facts decide a row's look: whether it is ticked and whether it is already sent. Both are
    // worked out afresh on each call, so a repaint is enough to show a change.
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= m_d->_qso_filtrati.size())
            return {};
        const Qso& q = *m_d->_qso_filtrati[i.row()];
        const bool sel = m_d->selezionato(m_d->posizione_riga(i.row()));
        const bool sent = qsl::inviato(q);
        switch (role) {
        case Qt::DisplayRole:
            switch (i.column()) {
            case 0: return sel ? QStringLiteral("☑") : QStringLiteral("☐");
            case 1: return filtro_qso::data_visualizzata(q.get(u"qso_date"));
            case 2: return qsl::ora_breve(q.get(u"time_on"));
            case 3: return q.get(u"call").toUpper();
            case 4: return q.get(u"band").toUpper();
            case 5: return q.get(u"mode").toUpper();
            case 6: return q.get(u"rst_sent");
            case 7: return q.get(u"rst_rcvd");
            case 8: return q.get(u"country").toUpper();
            // The last column shows the stored code as it is, not just sent or unsent, with a dash
            // when the field is empty.
            default: {
                const QString s = qsl::codice(q, u"qsl_sent");
                return s.isEmpty() ? QStringLiteral("-") : s;
            }
            }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        // Ticked rows are green in both appearances; the others follow the appearance.
        case Qt::BackgroundRole:
            if (sel)
                return QColor(sent ? "#2D6A1F" : "#1A4A1A");
            return QColor((sent ? Coppia{"#A0A0A0", "#3A4354"} : Coppia{"#F7F7F7", "#1A202C"}).per(tema_scuro()));
        case Qt::ForegroundRole:
            if (sel)
                return QColor(sent ? "#FFFFFF" : "#90EE90");
            return QColor((sent ? Coppia{"#404040", "#A0AEC0"} : Coppia{"#1A202C", "#E2E8F0"}).per(tema_scuro()));
        case Qt::UserRole: // the colour tag
            return QString::fromLatin1(sel ? (sent ? "selY" : "sel") : (sent ? "sent" : "unsel"));
        default:
            return {};
        }
    }

    // For changes that may touch the whole grid. A reset makes the view drop its current row, so
    // single ticks go through riga_cambiata instead.
    void ricarica()
    {
        beginResetModel();
        endResetModel();
    }
    // Repaints one row over its ten columns, 0 to 9, and leaves the view's current row and scroll
    // position alone.
    void riga_cambiata(int r) { emit dataChanged(index(r, 0), index(r, 9)); }

private:
    QSLMasterDialog* m_d;
};

// The list is copied but its records are shared with the log. FORMATI starts with the built-in
// formats, which costruisci then merges with those of the file. The timer must exist before
// costruisci runs, because filling the grid starts it.
QSLMasterDialog::QSLMasterDialog(LudranoApp* parent, const QsoList& qsos, const QString& s, MappaColori colori)
    : QDialog(parent), qsos_tutti(qsos), stazione(s), colori_pdf(std::move(colori)), app_ref(parent),
      FORMATI(qsl::formati_predefiniti())
{
    setObjectName(QStringLiteral("qsl_master"));
    setWindowTitle(T("qsl_card"));
    resize(1000, 700);
    setMinimumSize(900, 550);
    setWindowModality(Qt::ApplicationModal);
    // The window lists and marks records of the log it was opened on: another log in its
    // place closes it, with nothing to save (Open already asked about the marks).
    connect(app_ref, &LudranoApp::log_sostituito, this, [this] {
        _modifiche_pendenti = false;
        _chiudi();
    });
    // Each refresh of the counter restarts these 80 ms, so a quick run of clicks writes the label
    // once, with the last text.
    m_timer_count = new QTimer(this);
    m_timer_count->setSingleShot(true);
    m_timer_count->setInterval(80);
    connect(m_timer_count, &QTimer::timeout, this, [this] { lbl_count->setText(m_testo_count); });
    costruisci();
}

// Runs once. Its end depends on what comes before: the filling of the grid in _reset_filtri goes
// on to the counter, which reads the format menu and the grouping box, so those must exist and the
// menu must have its entries by then.
void QSLMasterDialog::costruisci()
{
    auto* v = new QVBoxLayout(this);

    // Filter box and format box.
    auto* banda = new QHBoxLayout;
    auto* filtri = new QFrame(this);
    filtri->setFrameShape(QFrame::StyledPanel);
    auto* fv = new QGridLayout(filtri);
    auto* h_filtri = new QLabel(T("cm_filtri"), filtri);
    h_filtri->setStyleSheet(QStringLiteral("font-weight: bold;"));
    fv->addWidget(h_filtri, 0, 0, 1, 6);
    // Taken over all the contacts of the window, so the two date entries start out on the first
    // and the last date.
    const filtro_qso::Scelte estremi = filtro_qso::scelte(qsos_tutti);
    const QString& prima = estremi.data_min;
    const QString& ultima = estremi.data_max;
    // Each call fills two grid columns, the entry in col and its calendar button in col + 1; hence
    // 1 for the start date, 4 for the end date, and 3 for the label between them.
    const auto data_entry = [&](const QString& nome, const QString& valore, int col) {
        auto* e = new QLineEdit(filtro_qso::data_visualizzata(valore), filtri);
        e->setObjectName(nome);
        e->setFixedWidth(95);
        auto* cal = pulsante_calendario(filtri, tema_scuro());
        // The date is parsed at each click, so the calendar opens on what is typed then; a text
        // that is no date gives it an invalid QDate.
        connect(cal, &QPushButton::clicked, this, [e] { new CalendarPopup(e->window(), e, filtro_qso::parse_data(e->text()).value_or(QDate())); });
        connect(e, &QLineEdit::returnPressed, this, [this] { _applica_filtri(); });
        fv->addWidget(e, 1, col);
        fv->addWidget(cal, 1, col + 1);
        return e;
    };
    fv->addWidget(new QLabel(T("filtri_da"), filtri), 1, 0);
    entry_da = data_entry(QStringLiteral("entry_da"), prima, 1);
    fv->addWidget(new QLabel(T("filtri_a"), filtri), 1, 3);
    entry_a = data_entry(QStringLiteral("entry_a"), ultima, 4);
    fv->addWidget(new QLabel(T("cm_call_lbl"), filtri), 2, 0);
    entry_call = new QLineEdit(filtri);
    entry_call->setObjectName(QStringLiteral("entry_call"));
    entry_call->setFixedWidth(95);
    entry_call->setPlaceholderText(T("cm_ph_ik1"));
    connect(entry_call, &QLineEdit::returnPressed, this, [this] { _applica_filtri(); });
    fv->addWidget(entry_call, 2, 1);
    auto* applica = new QPushButton(T("applica_btn"), filtri);
    applica->setObjectName(QStringLiteral("applica_btn"));
    applica->setFixedWidth(80);
    connect(applica, &QPushButton::clicked, this, [this] { _applica_filtri(); });
    fv->addWidget(applica, 2, 2, 1, 2);
    auto* reset = new QPushButton(T("reset_btn"), filtri);
    reset->setObjectName(QStringLiteral("reset_btn"));
    reset->setFixedWidth(60);
    reset->setStyleSheet(pulsante("#718096", "#4A5568"));
    connect(reset, &QPushButton::clicked, this, [this] { _reset_filtri(); });
    fv->addWidget(reset, 2, 4, 1, 2);
    fv->setColumnStretch(6, 1);
    banda->addWidget(filtri, 1);

    auto* opz = new QFrame(this);
    opz->setFrameShape(QFrame::StyledPanel);
    auto* ov = new QVBoxLayout(opz);
    auto* h_opz = new QLabel(T("qsl_formato_opt"), opz);
    h_opz->setStyleSheet(QStringLiteral("font-weight: bold;"));
    ov->addWidget(h_opz);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(new QLabel(T("qsl_formato_lbl"), opz));
    _menu_formato = new QComboBox(opz);
    _menu_formato->setObjectName(QStringLiteral("_menu_formato"));
    _menu_formato->setFixedWidth(280);
    // activated is sent only when the operator picks an entry. The menu can therefore be refilled
    // or set from code without coming back here and resetting the margins.
    connect(_menu_formato, &QComboBox::activated, this,
            [this](int i) { _on_formato_cambiato(_menu_formato->itemText(i)); });
    r1->addWidget(_menu_formato);
    r1->addStretch(1);
    ov->addLayout(r1);
    auto* r2 = new QHBoxLayout;
    // These entries take the place of the format's own margins when printing, as long as they can
    // be read as numbers; _genera falls back on the format otherwise.
    const auto margine = [&](const char* chiave, const char* nome, const char* valore) {
        r2->addWidget(new QLabel(T(chiave), opz));
        auto* e = new QLineEdit(QString::fromLatin1(valore), opz);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(50);
        e->setAlignment(Qt::AlignCenter);
        r2->addWidget(e);
        return e;
    };
    entry_margin_top = margine("etq_top_mm", "var_margin_top", "9.0");
    entry_margin_left = margine("etq_sin_mm", "var_margin_left", "0.0");
    r2->addStretch(1);
    ov->addLayout(r2);
    // The translation key doubles as the object name, and every box made here starts out ticked.
    const auto casella = [&](QHBoxLayout* riga, const char* chiave) {
        auto* c = new QCheckBox(T(chiave), opz);
        c->setObjectName(QString::fromLatin1(chiave));
        c->setChecked(true);
        riga->addWidget(c);
        return c;
    };
    auto* r3 = new QHBoxLayout;
    chk_border = casella(r3, "etq_bordo");
    chk_lotw = casella(r3, "etq_lotw_eqsl");
    chk_country = casella(r3, "etq_country");
    r3->addStretch(1);
    ov->addLayout(r3);
    auto* r4 = new QHBoxLayout;
    chk_raggruppa = casella(r4, "qsl_raggruppa");
    chk_colori = casella(r4, "etq_etich_colori");
    r4->addStretch(1);
    ov->addLayout(r4);
    banda->addWidget(opz);
    v->addLayout(banda);

    // Smart filters.
    auto* smart = new QFrame(this);
    smart->setObjectName(QStringLiteral("smart"));
    smart->setStyleSheet(QStringLiteral("QFrame#smart { background: #141414; } QLabel, QCheckBox { color: #E2E8F0; }"));
    auto* sh = new QHBoxLayout(smart);
    sh->addWidget(new QLabel(QStringLiteral("🎯 Filtri intelligenti:"), smart));
    // Ticking one of these does nothing by itself: they are read when the Applica button next to
    // them calls _applica_smart.
    const auto filtro = [&](const char* testo, const char* nome) {
        auto* c = new QCheckBox(QString::fromUtf8(testo), smart);
        c->setObjectName(QString::fromLatin1(nome));
        sh->addWidget(c);
        return c;
    };
    smart_lotw = filtro("- LoTW", "smart_lotw");
    smart_eqsl = filtro("- eQSL", "smart_eqsl");
    smart_digi = filtro("- Digitale", "smart_digi");
    smart_vhf = filtro("Solo VHF/SAT", "smart_vhf");
    smart_non_spediti = filtro("Non spediti", "smart_non_spediti");
    auto* applica_smart = new QPushButton(QStringLiteral("▶ Applica"), smart);
    applica_smart->setObjectName(QStringLiteral("applica_smart"));
    applica_smart->setStyleSheet(pulsante("#DD6B20", "#C05621"));
    connect(applica_smart, &QPushButton::clicked, this, [this] { _applica_smart(); });
    sh->addWidget(applica_smart);
    sh->addStretch(1);
    v->addWidget(smart);

    // Selection bar.
    auto* sel = new QHBoxLayout;
    // A null colour leaves the button to the theme. The slot may be any callable, and it is bound
    // to this window.
    const auto comando = [&](const char* chiave, auto f, const char* faccia = nullptr) {
        auto* b = new QPushButton(T(chiave), this);
        b->setObjectName(QString::fromLatin1(chiave));
        if (faccia)
            b->setStyleSheet(pulsante(faccia, "#C05621"));
        connect(b, &QPushButton::clicked, this, f);
        sel->addWidget(b);
        return b;
    };
    comando("qsl_sel_tutti_btn", [this] { _sel_tutti(); });
    comando("qsl_desel_tutti", [this] { _sel_nessuno(); });
    comando("etq_inverti", [this] { _inverti(); });
    comando("etq_solo_non_inv", [this] { _sel_non_sent(); });
    comando("qsl_reset_sent", [this] { _reset_qsl_sent(); }, "#DD6B20");
    sel->addStretch(1);
    v->addLayout(sel);
    // The counter has a line of its own, wrapping when the window is narrow: with many
    // contacts it is longer than the room the buttons leave.
    auto* conta = new QHBoxLayout;
    lbl_count = new QLabel(this);
    lbl_count->setObjectName(QStringLiteral("lbl_count"));
    lbl_count->setWordWrap(true);
    lbl_count->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(leggibile(QStringLiteral("#48BB78"), tema_scuro())));
    conta->addWidget(lbl_count, 1);
    lbl_memoria = new QLabel(this);
    lbl_memoria->setObjectName(QStringLiteral("lbl_memoria"));
    conta->addWidget(lbl_memoria, 0, Qt::AlignRight | Qt::AlignTop);
    v->addLayout(conta);
    // The window works on the contacts of its opening: when the log changes, it says so.
    lbl_log_cambiato = new QLabel(this);
    lbl_log_cambiato->setObjectName(QStringLiteral("lbl_log_cambiato"));
    lbl_log_cambiato->setWordWrap(true);
    lbl_log_cambiato->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(leggibile(QStringLiteral("#DD6B20"), tema_scuro())));
    lbl_log_cambiato->hide();
    v->addWidget(lbl_log_cambiato);
    // The lists are compared record by record through their pointers: a contact added, removed or
    // moved shows the notice, an edit inside a record does not. If the main view comes back to the
    // same list, the notice goes away again.
    connect(app_ref, &LudranoApp::log_cambiato, this, [this] {
        const QsoList& vista = app_ref->_qsos_attivi();
        const bool cambiato = vista != qsos_tutti;
        if (cambiato)
            lbl_log_cambiato->setText(T("etq_log_cambiato", {{"n", static_cast<qlonglong>(qsos_tutti.size())},
                                                             {"tot", static_cast<qlonglong>(vista.size())}}));
        lbl_log_cambiato->setVisible(cambiato);
    });

    // The grid, with its own style in place of the main grid's.
    tree = new QTableView(this);
    tree->setObjectName(QStringLiteral("tree"));
    m_model = new RigheQslModel(this);
    tree->setModel(m_model);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setTabKeyNavigation(false); // Tab goes on to the commands under the grid
    // Row r of the grid must stay _qso_filtrati[r], because clicks are turned into contacts by row
    // number.
    tree->setSortingEnabled(false);
    tree->verticalHeader()->hide();
    tree->verticalHeader()->setDefaultSectionSize(22);
    tree->setShowGrid(false);
    // The room past the last column and row takes the unticked rows' colour of the appearance.
    tree->setStyleSheet(QStringLiteral(
        "QTableView { background: %1; color: #E2E8F0; font-family: Arial; font-size: 9pt; }"
        "QHeaderView::section { background: #1A365D; color: white; font-family: Arial; font-size: 9pt;"
        " font-weight: bold; border: 0; padding: 2px; }"
        "QTableView::item:selected { background: #2B6CB0; color: white; }")
                            .arg(Coppia{"#F7F7F7", "#0D0D0D"}.per(tema_scuro())));
    const int larghezze[] = {30, 80, 55, 90, 55, 55, 50, 50, 160, 65};
    for (int c = 0; c < 10; ++c)
        tree->setColumnWidth(c, larghezze[c]);
    // Mouse events on the cells arrive at the viewport and not at the view itself, so the filter
    // has to sit there.
    tree->viewport()->installEventFilter(this);
    v->addWidget(tree, 1);

    // Command bar.
    auto* cmd = new QHBoxLayout;
    entry_msg = new QLineEdit(this);
    entry_msg->setObjectName(QStringLiteral("entry_msg"));
    entry_msg->setFixedWidth(230);
    entry_msg->setPlaceholderText(T("etq_msg_ph"));
    cmd->addWidget(entry_msg);
    auto* da_pos = new QLabel(T("etq_da_pos"), this);
    da_pos->setStyleSheet(QStringLiteral("color: %1;").arg(leggibile(QStringLiteral("#718096"), tema_scuro())));
    cmd->addWidget(da_pos);
    // Counted from 1, as the operator sees the sheet; _genera turns it into a number of empty
    // slots counted from 0.
    entry_offset = new QLineEdit(QStringLiteral("1"), this);
    entry_offset->setObjectName(QStringLiteral("var_offset"));
    entry_offset->setFixedWidth(38);
    entry_offset->setAlignment(Qt::AlignCenter);
    cmd->addWidget(entry_offset);
    const auto bottone = [&](const char* chiave, const char* faccia, const char* hover) {
        auto* b = new QPushButton(T(chiave), this);
        b->setObjectName(QString::fromLatin1(chiave));
        b->setStyleSheet(pulsante(faccia, hover));
        b->setMinimumHeight(30);
        cmd->addWidget(b);
        return b;
    };
    btn_manager = bottone("etq_manager", "#4A5568", "#2D3748");
    connect(btn_manager, &QPushButton::clicked, this, [this] { _cerca_manager_selezionati(); });
    auto* genera = bottone("etq_genera", "#2B6CB0", "#2C5282");
    genera->setMinimumWidth(200);
    connect(genera, &QPushButton::clicked, this, [this] { _genera(); });
    auto* aggiorna = bottone("etq_aggiorna_sent", "#276749", "#2F855A");
    connect(aggiorna, &QPushButton::clicked, this, [this] { _aggiorna_sent(); });
    cmd->addStretch(1);
    auto* chiudi = bottone("chiudi", "#718096", "#4A5568");
    connect(chiudi, &QPushButton::clicked, this, [this] { _chiudi(); });
    v->addLayout(cmd);

    // The window's formats: the file's rows first (a built-in name keeps its own values),
    // then the built-in rows.
    FormatiQsl tabella;
    const auto ha = [&tabella](const QString& nome) {
        return std::any_of(tabella.begin(), tabella.end(), [&](const auto& r) { return r.first == nome; });
    };
    for (const auto& [nome, f] : app_ref->_carica_formati_qsl()) {
        // A name that appears twice in the file counts once, and its first row wins.
        if (ha(nome))
            continue;
        const auto it = std::find_if(FORMATI.begin(), FORMATI.end(), [&nome = nome](const auto& r) { return r.first == nome; });
        tabella.append({nome, it != FORMATI.end() ? it->second : f});
    }
    // Adds the built-in formats that the file did not name. Since they are all in the table either
    // way, it is not empty as long as there is a built-in format, and _formato_attivo relies on
    // that.
    for (const auto& r : FORMATI)
        if (!ha(r.first))
            tabella.append(r);
    FORMATI = tabella;
    riempi_menu_formati(QString());
    _menu_formato->setCurrentText(qsl::formato_predefinito());

    // Both calls belong at the end. _reset_filtri builds _idx_map, and until then posizione_riga
    // answers -1 for every row.
    _aggiorna_lbl_memoria();
    _reset_filtri();
    // Enter filters from the entries; no button (the first is a calendar) answers it.
    solo_principale_predefinito(this);
}

// Rebuilds the menu with primo on top, then the other formats in table order, and the custom entry
// last. An empty primo puts nothing first. Clearing loses the current choice, so the caller must
// set it again afterwards.
void QSLMasterDialog::riempi_menu_formati(const QString& primo)
{
    _menu_formato->clear();
    if (!primo.isEmpty())
        _menu_formato->addItem(primo);
    for (const auto& [nome, f] : FORMATI)
        if (nome != primo)
            _menu_formato->addItem(nome);
    // A format that cannot be printed tells why under the pointer.
    for (const auto& [nome, f] : FORMATI)
        if (const auto difetto = difetto_formato(f))
            _menu_formato->setItemData(_menu_formato->findText(nome, Qt::MatchExactly),
                                       T("etq_formato_non_valido", {{"err", *difetto}}), Qt::ToolTipRole);
    _menu_formato->addItem(qsl::voce_formato_personalizzato());
}

// Turns a grid row into the position used by _selected and _last_clicked_idx. If the filter leaves
// contacts 4, 9 and 12, row 1 gives 9. A row outside the grid gives -1, which callers must test
// before they use it as an index.
int QSLMasterDialog::posizione_riga(int riga) const
{
    if (riga < 0 || riga >= _qso_filtrati.size())
        return -1;
    return _idx_map.value(_qso_filtrati[riga].get(), -1);
}

// Includes ticked contacts that the present filter hides: a filter narrows the view, not what will
// be printed.
QsoList QSLMasterDialog::selezionati() const
{
    QsoList out;
    for (int p : _selected)
        out.append(qsos_tutti[p]);
    return out;
}

// To be called after a change of the shown rows or of many ticks: it resets the grid and then
// refreshes the counter.
void QSLMasterDialog::_popola()
{
    m_model->ricarica();
    _aggiorna_count();
}

// Counts all the ticked contacts, hidden ones too, beside the number of rows shown. The text is
// worked out at once and kept in m_testo_count; only the writing of the label waits for the timer.
void QSLMasterDialog::_aggiorna_count()
{
    const FormatoEtichetta f = _formato_attivo();
    m_testo_count = qsl::testo_contatore(selezionati(), chk_raggruppa->isChecked(),
                                         static_cast<int>(_qso_filtrati.size()), f.COLS * f.ROWS,
                                         pdf::qso_per_etichetta(f));
    m_timer_count->start();
}

// Counts over the whole list of the window, whatever the filter shows. It has to be called after
// any change of the sent marks, as nothing refreshes it by itself.
void QSLMasterDialog::_aggiorna_lbl_memoria()
{
    const auto n = std::count_if(qsos_tutti.begin(), qsos_tutti.end(), [](const QsoPtr& q) { return qsl::inviato(*q); });
    if (n == 0) {
        lbl_memoria->setText(T("etq_memoria_vuota"));
        lbl_memoria->setStyleSheet(QStringLiteral("color: %1;").arg(leggibile(QStringLiteral("grey"), tema_scuro())));
    } else {
        lbl_memoria->setText(QStringLiteral("QSL_SENT=Y: %1/%2").arg(n).arg(qsos_tutti.size()));
        lbl_memoria->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg(leggibile(QStringLiteral("#48BB78"), tema_scuro())));
    }
}

// The format is found by the menu's text, so a name must be unique in FORMATI. The custom entry
// names no format and gives the first of the table.
FormatoEtichetta QSLMasterDialog::_formato_attivo() const
{
    const QString testo = _menu_formato->currentText();
    for (const auto& [nome, f] : FORMATI)
        if (nome == testo)
            return f;
    return FORMATI.front().second;
}

// The custom entry opens its dialog and changes no margins here. For any other, the text is set in
// the menu first, so that a name passed from code works like a pick by the operator, and the
// margins and the counter are then taken from that format.
void QSLMasterDialog::_on_formato_cambiato(const QString& valore)
{
    if (valore == qsl::voce_formato_personalizzato()) {
        _apri_formato_custom();
        return;
    }
    _menu_formato->setCurrentText(valore);
    _reset_margini();
    _aggiorna_count();
    // A stored format that cannot be printed stays on offer and says why.
    if (const auto difetto = difetto_formato(_formato_attivo()))
        prompts().warning(this, T("attenzione"), T("etq_formato_salvato_non_valido", {{"nome", valore}, {"err", *difetto}}));
}

// Overwrites whatever was typed in the two margin entries. The vertical gap has no entry on this
// window, so it is kept as text in var_gap_v, which _genera reads back in the same way.
void QSLMasterDialog::_reset_margini()
{
    const FormatoEtichetta f = _formato_attivo();
    entry_margin_top->setText(qsl::decimale(f.MT_MM));
    entry_margin_left->setText(qsl::decimale(f.ML_MM));
    var_gap_v = qsl::decimale(f.GV_MM);
}

// Blocks until the dialog is closed. If it was applied, aggiungi_formato has already changed the
// table, the menu and the margins by the time exec returns.
void QSLMasterDialog::_apri_formato_custom()
{
    _menu_formato->setCurrentText(qsl::voce_formato_personalizzato());
    // The dialog also has this window as its parent; deleting it here takes it off the parent's
    // list, so it is not deleted twice.
    std::unique_ptr<QDialog> d(crea_formato_custom());
    d->exec();
    _aggiorna_count();
}

// The caller owns the dialog and has to run it.
QDialog* QSLMasterDialog::crea_formato_custom()
{
    return new FormatoCustomDialog(this);
}

// Takes a new format into the table, or replaces the one of the same name, selects it and stores
// the operator's own formats. The format is in use before the file is written, so a failed save
// costs only its permanence.
void QSLMasterDialog::aggiungi_formato(const QString& nome, const FormatoEtichetta& f)
{
    const auto it = std::find_if(FORMATI.begin(), FORMATI.end(), [&](const auto& r) { return r.first == nome; });
    if (it != FORMATI.end())
        it->second = f;
    else
        FORMATI.append({nome, f});
    riempi_menu_formati(nome);
    // riempi_menu_formati has just put this name on top, so index 0 is the new format.
    _menu_formato->setCurrentIndex(0);
    entry_margin_top->setText(qsl::decimale(f.MT_MM));
    entry_margin_left->setText(qsl::decimale(f.ML_MM));
    var_gap_v = qsl::decimale(f.GV_MM);
    // Built-in formats stay out of the file's list: costruisci adds them anew at each opening.
    FormatiQsl propri;
    for (const auto& r : FORMATI)
        if (!qsl::e_predefinito(r.first))
            propri.append(r);
    // The format stays usable here when its file cannot be written; the operator is told,
    // and told where a file that did not read whole was kept.
    QString copia;
    if (!app_ref->_salva_formati_qsl(propri, &copia))
        prompts().warning(this, T("attenzione"),
                          QStringLiteral("Impossibile salvare i formati personalizzati in:\n") + app_ref->formati_qsl_path);
    else if (!copia.isEmpty())
        prompts().warning(this, T("attenzione"), T("etq_formati_copia", {{"path", app_ref->formati_qsl_path}, {"nome", copia}}));
}

// Starts from the full list each time, so a new filter replaces the last one and does not narrow
// it further. The ticks are not touched, even on contacts that drop out of view.
void QSLMasterDialog::_applica_filtri()
{
    filtro_qso::Criteri date;
    // A date that cannot be parsed leaves its side of the range empty, without a message.
    date.da = filtro_qso::parse_data(entry_da->text());
    date.a = filtro_qso::parse_data(entry_a->text());
    QString call = entry_call->text().trimmed().toUpper();
    // The call entry is a prefix, so a closing asterisk adds nothing: "IK1*" and "IK1" find the
    // same contacts. An asterisk alone leaves an empty text, which does not filter by call at all.
    while (call.endsWith(u'*'))
        call.chop(1);
    _qso_filtrati.clear();
    for (const QsoPtr& q : qsos_tutti) {
        if (!filtro_qso::passa(*q, date))
            continue;
        if (!call.isEmpty() && !qsl::codice(*q, u"call").startsWith(call))
            continue;
        _qso_filtrati.append(q);
    }
    _popola();
}

// Shows every contact again and rebuilds the map from each record's address to its position. The
// addresses hold for as long as the window lives, because qsos_tutti keeps the records.
void QSLMasterDialog::_reset_filtri()
{
    _qso_filtrati = qsos_tutti;
    _idx_map.clear();
    for (int i = 0; i < qsos_tutti.size(); ++i)
        _idx_map.insert(qsos_tutti[i].get(), i);
    _popola();
}

// Applies the date and call filter to the grid, then takes ticks away from contacts caught by at
// least one of the checked rules. It hides no row by those rules and adds no tick, and it also
// goes over ticked contacts that the filter hides.
void QSLMasterDialog::_applica_smart()
{
    _applica_filtri();
    int rimossi = 0;
    // erase returns the next element, so the iterator moves on in the other branch only; advancing
    // it after an erase as well would skip a contact.
    for (auto it = _selected.begin(); it != _selected.end();) {
        const Qso& q = *qsos_tutti[*it];
        // Four rules drop the contacts that match them, while the VHF and satellite one is turned
        // round and drops those that do not match.
        const bool via = (smart_lotw->isChecked() && qsl::conferma_lotw(q))
                         || (smart_eqsl->isChecked() && qsl::conferma_eqsl(q))
                         || (smart_vhf->isChecked() && !qsl::vhf_o_satellite(q))
                         || (smart_digi->isChecked() && qsl::digitale(q))
                         || (smart_non_spediti->isChecked() && qsl::inviato(q));
        if (via) {
            it = _selected.erase(it);
            ++rimossi;
        } else {
            ++it;
        }
    }
    _popola();
    if (rimossi > 0)
        prompts().info(this, QStringLiteral("Filtro applicato"),
                       QStringLiteral("Filtro intelligente applicato.\n%1 QSO deselezionati.").arg(rimossi));
}

// Counts over all the ticks, hidden ones included; the question in _toggle_click quotes the
// figure.
int QSLMasterDialog::conta_inviati_selezionati() const
{
    return static_cast<int>(
        std::count_if(_selected.begin(), _selected.end(), [this](int p) { return qsl::inviato(*qsos_tutti[p]); }));
}

// Repaints just the given rows and refreshes the counter, so a click does not reset the grid under
// the pointer.
void QSLMasterDialog::aggiorna_righe(const QList<int>& righe)
{
    for (int r : righe)
        m_model->riga_cambiata(r);
    _aggiorna_count();
}

// A plain click. A ticked contact loses its tick and an unsent one gains it at once; one already
// sent is ticked only after the operator agrees, since that would print its label again.
void QSLMasterDialog::_toggle_click(int riga)
{
    const int pos = posizione_riga(riga);
    if (pos < 0)
        return;
    // The anchor for a later Shift click is set before the question, so it holds even if the
    // answer is no. It is a position in qsos_tutti and not a row, so it stays right when the
    // filter changes.
    _last_clicked_idx = pos;
    const Qso& q = *qsos_tutti[pos];
    if (selezionato(pos)) {
        _selected.erase(pos);
    } else if (!qsl::inviato(q)) {
        _selected.insert(pos);
    } else {
        const QString testo = QStringLiteral("Attenzione!\n\nIl QSO con %1 del %2 e' gia' stampato (QSL_SENT=Y).\n"
                                             "Nella selezione corrente ci sono gia' %3 QSL gia' stampate.\n\n"
                                             "Vuoi aggiungerlo comunque alla coda di stampa?")
                                  .arg(qsl::codice(q, u"call"), filtro_qso::data_visualizzata(q.get(u"qso_date")))
                                  .arg(conta_inviati_selezionati());
        if (prompts().ask_yes_no(this, QStringLiteral("QSL gia stampata"), testo))
            _selected.insert(pos);
    }
    aggiorna_righe({riga});
}

// Gives one state to all the rows between the last clicked contact and this one, both ends
// included and in either direction: an anchor at row 7 and a click on row 3 cover rows 3 to 7.
void QSLMasterDialog::_shift_click(int riga)
{
    const int pos = posizione_riga(riga);
    if (pos < 0)
        return;
    // Without an earlier click there is no range: this one only becomes the anchor, and no tick
    // changes.
    if (!_last_clicked_idx) {
        _last_clicked_idx = pos;
        return;
    }
    // The anchor is kept as a position, so its row has to be found in the present view. If the
    // filter now hides it, the click does nothing and the anchor stays where it was.
    int riga_ancora = -1;
    for (int r = 0; r < _qso_filtrati.size(); ++r)
        if (posizione_riga(r) == *_last_clicked_idx) {
            riga_ancora = r;
            break;
        }
    if (riga_ancora < 0)
        return;
    // Decided once, before the loop, because the loop also passes over the anchor and may change
    // its tick. An unticked anchor ticks the range, a ticked one clears it.
    const bool seleziona = !selezionato(*_last_clicked_idx);
    QList<int> righe;
    for (int r = std::min(riga, riga_ancora); r <= std::max(riga, riga_ancora); ++r) {
        const int p = posizione_riga(r);
        // Contacts already sent are passed over when ticking a range: a question for each of them
        // would hold up the whole run.
        if (seleziona && !qsl::inviato(*qsos_tutti[p]))
            _selected.insert(p);
        else if (!seleziona)
            _selected.erase(p);
        righe << r;
    }
    _last_clicked_idx = pos;
    aggiorna_righe(righe);
}

// Afterwards the ticks are exactly the rows shown: those on hidden contacts are dropped too.
// Contacts already sent are ticked as well, without a question.
void QSLMasterDialog::_sel_tutti()
{
    _selected.clear();
    for (int r = 0; r < _qso_filtrati.size(); ++r)
        _selected.insert(posizione_riga(r));
    _popola();
}

// Clears the shown rows only, so ticks on contacts hidden by the filter remain and still count for
// printing.
void QSLMasterDialog::_sel_nessuno()
{
    for (int r = 0; r < _qso_filtrati.size(); ++r)
        _selected.erase(posizione_riga(r));
    _popola();
}

void QSLMasterDialog::_inverti()
{
    for (int r = 0; r < _qso_filtrati.size(); ++r) {
        const int p = posizione_riga(r);
        // erase tells how many it removed: 0 means that the contact was not ticked, so it is added
        // instead.
        if (!_selected.erase(p))
            _selected.insert(p);
    }
    _popola();
}

// Sets every shown row by its state, ticked if unsent and cleared if sent, whatever it was before.
// Hidden contacts keep their ticks.
void QSLMasterDialog::_sel_non_sent()
{
    for (int r = 0; r < _qso_filtrati.size(); ++r) {
        const int p = posizione_riga(r);
        if (qsl::inviato(*qsos_tutti[p]))
            _selected.erase(p);
        else
            _selected.insert(p);
    }
    _popola();
}

// Works on all the contacts of the window, not only on those shown or ticked, and rewrites only
// qsl_sent. The log is flagged as changed only if a record really was.
void QSLMasterDialog::_reset_qsl_sent()
{
    if (!prompts().ask_yes_no(this, QStringLiteral("Reset QSL_SENT"),
                              QStringLiteral("Azzera QSL_SENT=Y in memoria per tutti i QSO?\n\n"
                                             "Il file su disco NON viene modificato.")))
        return;
    int n = 0;
    for (const QsoPtr& q : qsos_tutti)
        if (qsl::inviato(*q)) {
            q->set(u"qsl_sent", u"N");
            ++n;
        }
    if (n > 0)
        app_ref->_log_modificato = true;
    // The marks that the closing question is about have just been taken back, so _chiudi has
    // nothing left to ask.
    _modifiche_pendenti = false;
    _aggiorna_lbl_memoria();
    _popola();
    prompts().info(this, QStringLiteral("Reset"), QStringLiteral("QSL_SENT azzerato in memoria per %1 QSO.").arg(n));
}

// The print under way, with what its outcome tells.
struct QSLMasterDialog::Stampa {
    // The callsigns of up to 100,000 contacts go on a pool thread.
    ~Stampa() { libera_altrove(std::move(stampato)); }

    // What the worker hands back, read once it has ended.
    struct Stampato {
        int etichette = 0;
        QSet<QString> nominativi; // of the contacts printed: marked once the file is whole
    };

    qint64 per_foglio = 1;
    // The slots left empty before the first label: a start position of 5 gives 4.
    int offset = 0;
    QString carta;
    // Shared with the worker's function, which holds its own reference. If the window lets the
    // print go, the worker still has a valid place to write to.
    std::shared_ptr<Stampato> stampato = std::make_shared<Stampato>();
    std::unique_ptr<StampaPdf> pdf;
};

// Null when no print is under way.
ProgressoPdfDialog* QSLMasterDialog::progresso_stampa() const
{
    return m_stampa ? m_stampa->pdf->progresso() : nullptr;
}

// Starts a print and returns while the worker builds the file; _fine_stampa takes over at its end.
// While one is under way a second call only brings its progress window up. The order is to check
// the ticks, ask for the destination, freeze the options and then start, so leaving at the file
// question changes nothing.
void QSLMasterDialog::_genera()
{
    if (m_stampa) {
        m_stampa->pdf->mostra();
        return;
    }
    const QsoList da_stampare = selezionati();
    if (da_stampare.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("qsl_sel_nessuno_sel"));
        return;
    }
    // Without a station the proposed name is built from "card", as QSL_card_etichette.pdf.
    const QString nome = qsl::nome_file_sicuro(
        QStringLiteral("QSL_%1_etichette.pdf").arg(stazione.isEmpty() ? QStringLiteral("card") : stazione));
    // _destinazione_file fills this beside the path, and the print needs both. It is moved into
    // the StampaPdf below, so it must not be used after that.
    std::optional<LudranoApp::ScritturaConfermata> conferma;
    const auto scelta = app_ref->_destinazione_file(this, nome, T("etq_salva_pdf"), QStringLiteral(".pdf"),
                                                    QStringLiteral("PDF files (*.pdf)"),
                                                    LudranoApp::Scrittura{LudranoApp::Scrittura::AltroFile}, &conferma);
    if (!scelta || !conferma)
        return;

    // The format and options as they are now: what the operator changes meanwhile is for the next print.
    FormatoEtichetta f = _formato_attivo();
    // A margin or gap that cannot be read as a number falls back on the format's own value,
    // without a message.
    f.MT_MM = qsl::leggi_decimale(entry_margin_top->text()).value_or(f.MT_MM);
    f.ML_MM = qsl::leggi_decimale(entry_margin_left->text()).value_or(f.ML_MM);
    f.GV_MM = qsl::leggi_decimale(var_gap_v).value_or(f.GV_MM);
    pdf::OpzioniEtichette o;
    o.stazione = stazione;
    o.primario = colori_pdf.value(QStringLiteral("primario"), QStringLiteral("#1A365D"));
    o.bordo = chk_border->isChecked();
    o.conferme = chk_lotw->isChecked();
    o.paese = chk_country->isChecked();
    o.colori = chk_colori->isChecked();
    o.messaggio = entry_msg->text();
    const bool raggruppa = chk_raggruppa->isChecked();

    auto stampa = std::make_unique<Stampa>();
    // A start position outside the sheet's slots takes the nearest one.
    stampa->per_foglio = qint64(f.COLS) * f.ROWS;
    // The operator counts from 1, the layout from 0. On a sheet of 44 slots, 1 gives 0, 5 gives 4,
    // 0 gives 0 and 99 gives 43; a text that is no number counts as 1.
    stampa->offset = static_cast<int>(
        std::clamp<qint64>(qsl::leggi_intero(entry_offset->text()).value_or(1), 1, stampa->per_foglio) - 1);
    stampa->carta = pdf::nome_carta(f);
    // The worker prints copies: the records stay the log's, free to change meanwhile. Each
    // copy shares its text with its record, so even 100,000 of them are quick to take. This
    // window stays in use meanwhile: its Generate raises the progress, and closing it stops the print.
    stampa->pdf = std::make_unique<StampaPdf>(
        this, std::move(*conferma), *scelta,
        [copie = copia_log(da_stampare).copie, f, o, raggruppa, offset = stampa->offset,
         stampato = stampa->stampato](const QString& file, pdf::Avanzamento& avanzamento) {
            // This runs on the worker. It uses only what was captured by value and nothing of the
            // window, which may be closed meanwhile. With grouping, the contacts of one call share
            // labels up to the number a label holds; without it, each contact gets a label to
            // itself.
            QList<QsoList> gruppi;
            if (raggruppa)
                gruppi = qsl::raggruppa_per_call(copie, pdf::qso_per_etichetta(f));
            else
                for (const QsoPtr& q : copie)
                    gruppi.append(QsoList{q});
            // Both results are written here and read by _fine_stampa only after the build has
            // ended, so they need no lock.
            stampato->etichette = pdf::scrivi_etichette(file, f, gruppi, offset, o, &avanzamento);
            stampato->nominativi = qsl::nominativi(copie);
        },
        // The sheets are laid out, then written; the writing takes some nine tenths of the time.
        StampaPdf::Passi{"etq_pdf_titolo", "etq_pdf_impagina", "etq_pdf_scrive", 0.1},
        [this] { _fine_stampa(); });
    m_stampa = std::move(stampa);
}

// Runs on the window's thread. It does nothing if the print was let go or is still running.
// m_stampa is emptied before the outcome is told, so stampa_in_corso() is already false while the
// boxes are open, and the local pointer keeps the print's data until the method returns.
void QSLMasterDialog::_fine_stampa()
{
    if (!m_stampa || m_stampa->pdf->in_corso())
        return;
    // Its mark among the writes under way goes once the outcome below was told.
    const std::unique_ptr<Stampa> stampa = std::move(m_stampa);
    const bool scritto = stampa->pdf->concludi();
    // A reference into stampa, which has to live as long as the boxes below read the error or the
    // path from it.
    const pdf::LavoroPdf& lavoro = stampa->pdf->lavoro();
    int segnati = 0;
    if (scritto) {
        // The file is whole on disk: now the printed callsigns are marked. The records are the
        // log's, so this thread writes them: 100,000 take a tenth of a second, under the busy
        // cursor and the progress window's word.
        if (ProgressoPdfDialog* p = stampa->pdf->progresso())
            p->aggiorna(1.0, T("etq_segna_inviati"));
        const LavoroInCorso cursore;
        // The marking goes by callsign over the whole list of the window, not by tick; the ticks
        // may have changed since the print began, so the callsigns come from the worker's copies.
        segnati = qsl::segna_inviati(qsos_tutti, stampa->stampato->nominativi, adesso().date(), true);
        // Two flags with two readers: the first makes _chiudi ask about saving, the second tells
        // the main window that the log has changed.
        if (segnati > 0) {
            _modifiche_pendenti = true;
            app_ref->_log_modificato = true;
        }
        _aggiorna_lbl_memoria();
        // The marks change the rows, not what is ticked: the counter stands.
        m_model->ricarica();
    }
    // The progress window goes before any box is shown. A cancelled print then ends without a
    // message.
    stampa->pdf->chiudi_progresso();
    if (lavoro.annullato())
        return;
    if (!scritto) {
        prompts().error(this, T("errore"), QStringLiteral("Errore:\n") + lavoro.errore());
        return;
    }
    // The sheets printed: the slots left empty before the start position are on the first one.
    const int etichette = stampa->stampato->etichette;
    // Rounded up to whole sheets, counting the slots skipped at the start. With 44 a sheet, 40
    // skipped and 10 labels: (40 + 10 + 43) / 44 = 2 sheets. With none skipped, 44 labels give 87
    // / 44 = 1.
    const qint64 fogli = (stampa->offset + etichette + stampa->per_foglio - 1) / stampa->per_foglio;
    QString testo =
        QStringLiteral("PDF generato!\n%1 etichette su %2 fogli %3.").arg(etichette).arg(fogli).arg(stampa->carta);
    if (segnati > 0)
        testo += QStringLiteral("\n%1 QSO aggiornati a QSL_SENT=Y").arg(segnati);
    testo += QStringLiteral("\n\nAprire il file?");
    if (prompts().ask_yes_no(this, T("successo"), testo)) {
        const QString assoluto = QFileInfo(lavoro.percorso()).absoluteFilePath();
        if (!platform::apri_file(assoluto))
            prompts().error(this, T("errore"), QStringLiteral("Errore:\nImpossibile aprire il file %1").arg(assoluto));
    }
}

// Empties m_stampa before letting the build go, so an end that is still reported finds nothing in
// _fine_stampa and returns at once.
void QSLMasterDialog::_lascia_stampa()
{
    // Nothing is marked; a build that had already written its whole file leaves it written.
    if (const std::unique_ptr<Stampa> stampa = std::move(m_stampa))
        stampa->pdf->lascia();
}

// Marks the ticked contacts' callsigns as sent first and asks about the file afterwards. The marks
// are therefore in the log's memory whatever the answer, and Cancel only means that nothing is
// written.
void QSLMasterDialog::_aggiorna_sent()
{
    const QsoList scelti = selezionati();
    if (scelti.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("qsl_sel_nessuno_sel"));
        return;
    }
    int cambiati = 0;
    // n is the figure told to the operator, while cambiati alone decides whether the log counts as
    // changed.
    const int n = qsl::segna_inviati(qsos_tutti, qsl::nominativi(scelti), adesso().date(), false, &cambiati);
    if (cambiati > 0)
        app_ref->_log_modificato = true;
    const auto risposta = prompts().ask_yes_no_cancel(
        this, QStringLiteral("Salva ADIF aggiornato"),
        QStringLiteral("Vuoi aggiornare il file ADIF originale?\n\nSI  = sovrascrive il file originale\n"
                       "NO  = salva una copia _QSL.adif\nANNULLA = non salvare"));
    // No value means Cancel, as against the yes and no tested below. _modifiche_pendenti is left
    // as it was, so marks from a print are still asked about on closing.
    if (!risposta) {
        _aggiorna_lbl_memoria();
        _popola();
        return;
    }
    QString target;
    if (*risposta) {
        target = app_ref->filepath;
        if (target.isEmpty()) {
            prompts().error(this, T("errore"), T("qsl_sent_err") + QStringLiteral("nessun file ADIF aperto"));
            return;
        }
    } else {
        // A copy follows the main Save's rules: an existing file is replaced only after a question.
        const QString nome = qsl::nome_file_sicuro(QFileInfo(app_ref->filepath).completeBaseName())
                             + QStringLiteral("_QSL.adif");
        const auto scelta = app_ref->_destinazione_adif(this, nome, T("dv_salva_copia"),
                                                        QStringLiteral("ADIF files (*.adif)"), std::nullopt);
        if (!scelta)
            return;
        target = *scelta;
    }
    try {
        // Writes the whole loaded log and not just this window's contacts, since the target may be
        // the original file. A failed write leaves before the flag below is cleared, so the marks
        // still count as unsaved.
        adif::scrivi_adif(target, app_ref->qsos_caricati);
    } catch (const std::exception& e) {
        prompts().error(this, T("errore"), T("qsl_sent_err") + QString::fromUtf8(e.what()));
        return;
    }
    _modifiche_pendenti = false;
    // Either file holds the whole log with its marks: the log is saved, and the next start shows them.
    const std::optional<QString> avviso = app_ref->_log_salvato_in(target);
    _aggiorna_lbl_memoria();
    _popola();
    prompts().info(this, T("successo"),
                   QStringLiteral("QSL_SENT aggiornato!\n%1 QSO aggiornati.\nFile: %2")
                       .arg(n)
                       .arg(QFileInfo(target).fileName()));
    if (avviso)
        prompts().warning(this, T("attenzione"), *avviso);
}

// The Close button, Esc, the title bar and the replacement of the log all come here. With unsaved
// marks it asks first: a yes goes to _aggiorna_sent and leaves the window open, so a cancelled or
// failed save loses nothing; a no closes without saving.
void QSLMasterDialog::_chiudi()
{
    // The object lives on until the event loop deletes it, so a second request to close may still
    // arrive; it must not ask or clean up twice.
    if (m_chiuso)
        return;
    if (_modifiche_pendenti
        && prompts().ask_yes_no(this, QStringLiteral("Attenzione"),
                                QStringLiteral("Hai stampato etichette ma non hai salvato il file ADIF aggiornato.\n"
                                               "Salvare ora?"))) {
        _aggiorna_sent();
        return;
    }
    m_chiuso = true;
    _lascia_stampa();
    // A window on its way out is not raised by the next opening.
    if (app_ref->_qsl_master_dlg == this)
        app_ref->_qsl_master_dlg = nullptr;
    app_ref->_ripristina_tema_ttk();
    // deleteLater and not delete: the caller may be a slot or an event handler of this very
    // window, still running when this method returns.
    hide();
    deleteLater();
}

// Esc ends here. The base version is not called, because it would hide the window without the
// question and the clean-up.
void QSLMasterDialog::reject()
{
    _chiudi();
}

// The event is refused because the question in _chiudi may keep the window open; when it does
// close, _chiudi hides and deletes it itself.
void QSLMasterDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    _chiudi();
}

// Turns left clicks on the grid into ticks: with Shift a range, otherwise a single row. Events are
// passed on in every case, so the view still moves its current row as usual.
bool QSLMasterDialog::eventFilter(QObject* o, QEvent* e)
{
    // Qt sends the second press of a quick pair as a double click and not as another press, so
    // both are taken; otherwise fast clicking would miss every second tick.
    if (o == tree->viewport()
        && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            const QModelIndex i = tree->indexAt(me->position().toPoint());
            if (i.isValid()) {
                if (me->modifiers() & Qt::ShiftModifier)
                    _shift_click(i.row());
                else
                    _toggle_click(i.row());
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

// A batch under way stops after its request. The grid's model goes first: QDialog's own
// destructor hides the grid, which asks the model for its rows, and the rows are gone by then.
QSLMasterDialog::~QSLMasterDialog()
{
    delete m_model;
}

// Looks up managers for the ticked contacts with an empty qsl_via. Their callsigns go to a
// background batch, whose progress comes back to a small window and whose outcome goes to
// _mostra_risultati_manager_master. Only one batch runs at a time, and nothing is written to the
// log here.
void QSLMasterDialog::_cerca_manager_selezionati()
{
    if (m_ricerca_manager && m_ricerca_manager->in_corso()) {
        // Its progress window was closed by the title bar: the run goes on, a second one does not start.
        if (_progresso_manager) {
            _progresso_manager->show();
            _progresso_manager->raise();
        }
        return;
    }
    if (_selected.empty()) {
        prompts().warning(this, T("attenzione"), T("qsl_sel_nessuno_sel"));
        return;
    }
    CallAIdx call_a_idx;
    // Remembers where each callsign stands in call_a_idx, so it is looked up only once however
    // many contacts it has. Contacts 3, 7 and 9 with the calls A, B and A give A with 3 and 9, and
    // B with 7.
    QHash<QString, int> posto;
    bool senza_manager = false;
    for (int p : _selected) {
        const QsoPtr& q = qsos_tutti.at(p);
        if (!q->get(u"qsl_via").trimmed().isEmpty())
            continue;
        // Set before the callsign is checked: it tells "every contact has a manager", which gets a
        // message, from "those without one have no callsign either", which ends quietly below.
        senza_manager = true;
        const QString call = q->get(u"call").trimmed().toUpper();
        if (call.isEmpty())
            continue;
        auto it = posto.find(call);
        if (it == posto.end()) {
            it = posto.insert(call, call_a_idx.size());
            call_a_idx.append({call, {}});
        }
        call_a_idx[*it].second.append(p);
    }
    if (!senza_manager) {
        prompts().info(this, QStringLiteral("Info"), QStringLiteral("Tutti i QSO selezionati hanno già QSL_VIA compilato."));
        return;
    }
    if (call_a_idx.isEmpty())
        return;

    QStringList calls;
    for (const auto& [call, _] : call_a_idx)
        calls << call;
    // Cancel only asks the batch to stop. The window stays until the batch reports its end, which
    // closes it.
    auto* progresso = new ProgressoManagerDialog(this, calls.size(), [this] {
        if (m_ricerca_manager)
            m_ricerca_manager->ferma();
    });
    // Closing the window deletes it while the batch goes on, which is why _progresso_manager is
    // tested before each use.
    progresso->setAttribute(Qt::WA_DeleteOnClose);
    progresso->setWindowModality(Qt::ApplicationModal);
    _progresso_manager = progresso;
    progresso->show();
    m_ricerca_manager.reset(); // the previous run's thread has ended
    // Both functions are called after this method has returned, so the second one takes its own
    // copy of call_a_idx. The positions in it stay right because qsos_tutti does not change.
    m_ricerca_manager = std::make_unique<net::RicercaManagerBatch>(
        calls, app_ref->qm7dir, this,
        [this](int fatti, const QString& call) {
            if (_progresso_manager)
                _progresso_manager->avanza(fatti, call);
        },
        [this, call_a_idx](const RisultatiManager& risultati, int falliti, bool fermata) {
            if (_progresso_manager)
                _progresso_manager->close();
            _mostra_risultati_manager_master(risultati, call_a_idx, falliti, fermata);
        });
}

// Opens the review with the callsigns that have a manager, or tells why there are none. risultati
// holds an entry for each callsign tried, empty where no manager came out of it, so its size is
// the number searched.
void QSLMasterDialog::_mostra_risultati_manager_master(const RisultatiManager& risultati, const CallAIdx& call_a_idx,
                                                       int falliti, bool fermata)
{
    QHash<QString, int> n_qso;
    for (const auto& [call, indici] : call_a_idx)
        n_qso.insert(call, indici.size());
    QList<RevisioneManagerDialog::Riga> righe;
    for (const auto& [call, esito] : risultati)
        if (esito)
            righe.append({call, *esito, n_qso.value(call)});
    if (righe.isEmpty()) {
        // "Not found" only when the directory answered at least once.
        QString testo = QStringLiteral("Nessun manager trovato nel database QM7DIR per i QSO selezionati.");
        // A run stopped before its first result says so. If every callsign tried failed, 5 out of
        // 5, the failure is reported; with 4 out of 5 the directory did answer once, and "not
        // found" stands.
        if (risultati.isEmpty() && fermata)
            testo = T("dv_mgr_annullata");
        else if (!risultati.isEmpty() && falliti == risultati.size())
            testo = T("dv_mgr_falliti", {{"n", falliti}});
        prompts().info(this, QStringLiteral("Risultato"), testo);
        return;
    }
    // Runs when the operator applies the review, possibly long after the search. The callsign
    // pairs are turned into a hash first, so each chosen row finds its contacts directly.
    auto* dlg = new RevisioneManagerDialog(this, righe, risultati.size(), [this, call_a_idx](const auto& scelte) {
        QHash<QString, QList<int>> indici;
        for (const auto& [call, lista] : call_a_idx)
            indici.insert(call, lista);
        // Only records still in the log: one removed meanwhile is left alone.
        QSet<const Qso*> nel_log;
        // Records are matched by address. qsos_tutti still holds those removed from the log, so
        // none of their addresses can have passed to a new record.
        nel_log.reserve(app_ref->qsos_caricati.size());
        for (const QsoPtr& q : app_ref->qsos_caricati)
            nel_log.insert(q.get());
        int cambiati = 0;
        for (const RevisioneManagerDialog::Riga& r : scelte) {
            const QString valore = r.riga.manager.toUpper();
            for (int p : indici.value(r.call)) {
                if (!nel_log.contains(qsos_tutti.at(p).get()))
                    continue;
                qsos_tutti.at(p)->set(QStringLiteral("qsl_via"), valore);
                ++cambiati;
            }
        }
        // Only the log's own flag is raised: _modifiche_pendenti concerns the marks of printed
        // labels. The main grid is then refreshed too, because these records are shared with it.
        if (cambiati > 0)
            app_ref->_log_modificato = true;
        app_ref->_aggiorna_tree();
        _popola();
        // The review does not close itself after an Apply, so it is closed here, before the
        // message. Its deletion waits for the event loop, so the slot now running keeps what it
        // captured.
        if (_revisione_manager)
            _revisione_manager->close();
        prompts().info(this, QStringLiteral("Aggiornato"),
                       QStringLiteral("QSL_VIA aggiornato su %1 QSO.\nSalva il file ADIF per rendere permanente.")
                           .arg(cambiati));
    });
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(Qt::ApplicationModal);
    _revisione_manager = dlg;
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}

} // namespace ludrano
