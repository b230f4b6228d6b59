// The main window's regions: toolbar strip, profile strip, sidebar, grid header, grid,
// edit panel and status bar.

#include "gui/main_window.h"
#include "gui/vista_griglia.h"

#include "config.h"
#include "core/griglia.h"
#include "gui/larghezze_griglia.h"
#include "gui/qso_table_model.h"
#include "gui/tema.h"
#include "gui/widgets/calendar_popup.h"
#include "gui/widgets/etichetta_ridotta.h"
#include "gui/widgets/riga_a_capo.h"
#include "gui/widgets/wrap_toolbar.h"
#include "radio/omnirig.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// Builds the main window's widgets and hands them to the rest of the class through member
// pointers. crea_interfaccia runs the sequence: it has the regions made one after another and
// calls the connecting methods once the widgets they use exist. Many style sheets go to m_stili as
// functions of the dark flag, so that a theme change can make them again, and many labels go with
// their translation key into reference lists for relabelling. Object names tie widgets to their
// style selectors and to lookups by name. mostra_stato and mostra_filtro write the two text lines
// of the grid header.
const Coppia kBarraStrumenti{"#EAEFF4", "#131313"};
const Coppia kFacciaPulsante{"#D4DCE6", "#253043"};
const Coppia kHoverPulsante{"#B8C5D4", "#2A2A2A"};
const Coppia kSidebar{"#F0F4F8", "#161616"};
const Coppia kStrisciaGriglia{"#D1DBE8", "#131313"};
const Coppia kBarraStato{"#1A365D", "#0D0D0D"};

// Hands back the pointer with its own type, so a widget can be made, named and stored in a member
// in one expression. The name matters: sheets such as QFrame#radio_bar and the findChild calls of
// collega_filtri go by it.
template <typename W>
W* con_nome(W* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// A closed drop-down box of a scrolling panel takes the wheel only while it has the focus;
// otherwise the wheel goes on to the panel, which scrolls, and no value changes under a
// pointer that was only passing over the box.
class RotellaConFuoco : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Wheel) {
            auto* w = static_cast<QWidget*>(o);
            if (!w->hasFocus()) {
                // Both halves are needed. Returning true keeps the event from the box, so its
                // value does not change, and ignoring it leaves it unaccepted, so Qt offers it to
                // the parent and the panel scrolls.
                e->ignore();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }
};

// A frame whose sheet selects by #name must be given that name here; without one, only a sheet by
// class can reach it.
QFrame* riquadro(QWidget* parent, const char* nome = nullptr)
{
    auto* f = new QFrame(parent);
    if (nome)
        f->setObjectName(QString::fromLatin1(nome));
    return f;
}

} // namespace

// Builds a section heading and places it in the parent's layout by itself. The parent must already
// have its QVBoxLayout when this is called, as crea_sidebar sees to; with another layout or none,
// the strip is made but not placed.
QLabel* LudranoApp::_lbl_section(QWidget* parent, const QString& key)
{
    auto* strip = riquadro(parent);
    strip->setFixedHeight(24);
    const bool dark = tema_scuro();
    // The function is kept with the widget and takes the dark flag as an argument, so the same
    // code gives the sheet now and after a theme change. It must not rely on the local dark, which
    // is only the theme at building time.
    m_stili.registra(strip, [](bool d) {
        return QStringLiteral("QFrame{background:%1;border:none;}").arg(Coppia{"#CBD5E0", "#222222"}.per(d));
    }, dark);
    auto* lay = new QHBoxLayout(strip);
    lay->setContentsMargins(8, 0, 0, 0);
    auto* l = new QLabel(T(key), strip);
    m_stili.registra(l, [](bool d) { return foglio_etichetta(d, {"#4A5568", "#90CDF4"}, 10, true); }, dark);
    lay->addWidget(l);
    if (auto* box = qobject_cast<QVBoxLayout*>(parent->layout())) {
        box->addSpacing(8);
        box->addWidget(strip);
        box->addSpacing(4);
    }
    // The key is stored beside the label because the translated text alone could not be looked up
    // again in another language.
    _sidebar_section_refs.emplace_back(l, key);
    return l;
}

// Shared by the status line and the filter line, which both lie on the grid header's strip; that
// strip's colours are passed along as the background.
QString LudranoApp::foglio_striscia(bool dark, const QByteArray& colore) const
{
    return foglio_etichetta(dark, uguale(colore.constData()), 11, false, nullptr, &kStrisciaGriglia);
}

void LudranoApp::mostra_stato(const QString& testo, const char* colore)
{
    // Forgetting the text function makes this a fixed text: scrivi_strisce rewrites the line at
    // each refresh only while a function is set.
    m_testo_stato = {};
    // Remembered because the sheet registered for lbl_status reads it again when the theme
    // changes.
    m_colore_stato = colore;
    lbl_status->setText(testo);
    lbl_status->setStyleSheet(foglio_striscia(tema_scuro(), m_colore_stato));
}

// Shows a text that follows the size of the log. If the log grows from 120 to 121 records, the
// next scrivi_strisce calls the function with 121 and the line is right without the caller doing
// anything.
void LudranoApp::mostra_stato_log(std::function<QString(qsizetype)> testo, const char* colore)
{
    mostra_stato(testo(qsos_caricati.size()), colore);
    // Must come after mostra_stato, which clears the function; stored earlier, it would be lost
    // and the count would stay at its first value.
    m_testo_stato = std::move(testo);
}

void LudranoApp::mostra_filtro(const QString& testo, const char* colore)
{
    // The filter line's colour is kept for the same reason as the status line's: its registered
    // sheet asks for it at a theme change.
    m_colore_filtro = colore;
    lbl_filtri->setText(testo);
    lbl_filtri->setStyleSheet(foglio_striscia(tema_scuro(), m_colore_filtro));
}

// Builds the window from top to bottom. The order counts: members are filled by the crea_ methods,
// and the connecting calls near the end dereference them.
void LudranoApp::crea_interfaccia()
{
    _crea_menubar();
    // The three lists are emptied before the regions are built, since each region adds its own
    // widgets to them.
    _widget_refs.clear();
    _sidebar_section_refs.clear();
    _sidebar_lang_refs.clear();

    // The OmniRig backend connects to nothing until a rig operation needs it.
    _omnirig_reale_own = std::make_unique<OmniRigControl>();
    // A plain pointer beside the owning one: the object lives as long as _omnirig_reale_own holds
    // it. _omnirig, the backend in use, starts out as the same object.
    _omnirig_reale = _omnirig_reale_own.get();
    _omnirig_reale->avvio_auto = false;
    _omnirig = _omnirig_reale;
    _radio_backend = QStringLiteral("omnirig");

    const bool dark = tema_scuro();
    auto* central = new QWidget(this);
    auto* colonna = new QVBoxLayout(central);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    // Toolbar strip: its buttons are placed by the toolbar build.
    _tb_wrap = con_nome(new WrapToolbar(central), "_tb_wrap");
    m_stili.registra(_tb_wrap, [](bool d) { return QStringLiteral("QFrame#_tb_wrap{background:%1;}").arg(kBarraStrumenti.per(d)); },
                     dark);
    colonna->addWidget(_tb_wrap);
    ricostruisci_toolbar(_ordine_toolbar1(), _ordine_toolbar2()); // no profile yet: the defaults

    // Profile strip.
    auto* profili = riquadro(central, "profile_strip");
    m_stili.registra(profili, [](bool d) {
        return QStringLiteral("QFrame#profile_strip{background:%1;}").arg(kBarraStrumenti.per(d));
    }, dark);
    auto* pl = new QHBoxLayout(profili);
    pl->setContentsMargins(4, 2, 4, 2);
    pl->addStretch(1);
    // A long profile name is cut at its end, whole in the tooltip.
    btn_profili = con_nome(new PulsanteRidotto(QStringLiteral("—"), profili), "btn_profili");
    btn_profili->setFixedSize(130, 28);
    m_stili.registra(btn_profili,
                     [](bool d) { return foglio_pulsante(d, kFacciaPulsante, kHoverPulsante, {"#1A202C", "white"}, 11); }, dark);
    pl->addWidget(btn_profili);
    // Relabelled with the language, which a profile may change after this strip is built.
    auto* lp = con_nome(new QLabel(T("profili_lbl"), profili), "lbl_profili");
    _widget_refs.insert(QStringLiteral("profili_lbl"), lp);
    m_stili.registra(lp, [](bool d) { return foglio_etichetta(d, {"#4A5568", "#94A3B8"}, 11); }, dark);
    pl->addWidget(lp);
    colonna->addWidget(profili);

    // Main area: sidebar | grid header and grid; the edit panel under both.
    auto* area = new QGridLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(crea_sidebar(), 0, 0);
    auto* destra = new QWidget(central);
    auto* dl = new QVBoxLayout(destra);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    dl->addWidget(crea_intestazione_griglia());
    // Returns nothing but sets tree, so it has to run before tree is added to the layout on the
    // next line.
    crea_griglia();
    dl->addWidget(tree, 1);
    area->addWidget(destra, 0, 1);
    // The grid's column and row take the spare room, so the sidebar keeps its width and the edit
    // panel its height when the window grows.
    area->setColumnStretch(1, 1);
    area->setRowStretch(0, 1);
    area->addWidget(crea_pannello_modifica(), 1, 0, 1, 2);
    colonna->addLayout(area, 1);
    colonna->addWidget(crea_barra_stato());
    setCentralWidget(central);
    // Needs the profile strip, the sidebar and the grid header finished: it connects their buttons
    // through the members and finds the two sidebar filter buttons by object name.
    collega_filtri();
    _collega_modifica();

    // The signal covers the whole application. A null now means the focus left it, and
    // isAncestorOf is false for a widget in another window, so a dialog taking the focus does not
    // restart the colour timer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && (now == this || isAncestorOf(now)))
            _on_main_focus();
    });
    _collega_barra_radio();
    // Runs once from the event loop, after this method has returned. Until a layout or refresh
    // comes, the optional columns stay collapsed as crea_griglia left them.
    QTimer::singleShot(tempi.applica_colonne_ms, this, [this] { _applica_colonne(); });
}

QWidget* LudranoApp::crea_sidebar()
{
    const bool dark = tema_scuro();
    auto* scroll = con_nome(new QScrollArea(this), "sidebar");
    scroll->setFixedWidth(260);
    // The inner widget follows the width of the view. With a fixed 260 px and no horizontal bar, a
    // row that needs more room cannot be scrolled to, so what goes in here must fit that width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = con_nome(new QWidget(scroll), "sidebar_inner");
    m_stili.registra(inner, [](bool d) { return QStringLiteral("QWidget#sidebar_inner{background:%1;}").arg(kSidebar.per(d)); },
                     dark);
    // The layout is set on inner before the first section heading, because _lbl_section looks for
    // it there.
    auto* lay = new QVBoxLayout(inner);
    lay->setContentsMargins(0, 0, 0, 10);
    lay->setSpacing(2);

    _lbl_section(inner, QStringLiteral("sez_operatore"));
    auto etichetta_campo = [&](const char* key) {
        auto* l = new QLabel(T(key), inner);
        l->setContentsMargins(10, 0, 10, 0);
        _widget_refs.insert(QString::fromLatin1(key), l);
        lay->addWidget(l);
    };
    // Takes the member pointer by reference and fills it, so the field is created and stored in
    // one call. The margins go on a row of its own, which lines the field up with its label.
    auto campo = [&](QLineEdit*& e, const char* nome, const char* ph) {
        e = con_nome(new QLineEdit(inner), nome);
        e->setPlaceholderText(T(ph));
        auto* riga = new QHBoxLayout;
        riga->setContentsMargins(10, 0, 10, 0);
        riga->addWidget(e);
        lay->addLayout(riga);
    };
    etichetta_campo("indicativo");
    campo(entry_owner, "entry_owner", "sb_owner_ph");
    etichetta_campo("nome_op");
    campo(entry_details, "entry_details", "sb_details_ph");
    lay->addSpacing(10);
    lay->addWidget(crea_barra_radio(inner));
    _lbl_section(inner, QStringLiteral("sez_filtri"));
    lay->addWidget(crea_filtri_sidebar(inner));
    lbl_filtri_attivi = con_nome(new QLabel(inner), "lbl_filtri_attivi");
    lbl_filtri_attivi->setContentsMargins(10, 0, 10, 0);
    lbl_filtri_attivi->setWordWrap(true);
    m_stili.registra(lbl_filtri_attivi,
                     [](bool d) { return foglio_etichetta(d, uguale("#F6AD55"), 9, false, nullptr, &kSidebar); }, dark);
    lay->addWidget(lbl_filtri_attivi);
    // Keeps the sections together at the top when the window is taller than they need.
    lay->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// Builds the radio box with dashes in place of readings; it connects no signals and reads nothing
// from the rig. The members it fills are there for the code that shows the readings later.
QWidget* LudranoApp::crea_barra_radio(QWidget* parent)
{
    const bool dark = tema_scuro();
    auto* box = con_nome(new QFrame(parent), "radio_bar");
    m_stili.registra(box, [](bool d) {
        return QStringLiteral("QFrame#radio_bar{background:%1;border-radius:8px;}").arg(colore_barra_radio(d));
    }, dark);
    auto* outer = new QHBoxLayout;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(10, 8, 10, 8);
    // Readable on the box's own navy, not on the window.
    auto lab = [&](QLabel*& l, const char* nome, const QString& testo, int pt, const char* colore) {
        l = con_nome(new QLabel(testo, box), nome);
        // The colour is captured as a pointer, not as text, and is read again at each theme
        // change. The callers pass string literals, which last as long as the program; a temporary
        // string would leave the pointer dangling.
        m_stili.registra(l, [colore, pt](bool d) {
            const QColor c = leggibile(QColor(QString::fromLatin1(colore)), QColor(colore_barra_radio(d)));
            return QStringLiteral("QLabel{color:%1;font-size:%2pt;font-weight:bold;background:transparent;}")
                .arg(c.name())
                .arg(pt);
        }, dark);
        return l;
    };
    auto* top = new QHBoxLayout;
    top->addWidget(lab(sb_radio_dot, "sb_radio_dot", QStringLiteral("●"), 12, "#64748B"));
    top->addWidget(lab(sb_radio_nome, "sb_radio_nome", QStringLiteral("RADIO"), 10, "#64748B"));
    top->addStretch(1);
    lab(sb_radio_split, "sb_radio_split", QString(), 10, "white");
    // A fixed width holds the label's place while its text is empty, so the row does not shift
    // when a text appears.
    sb_radio_split->setFixedWidth(48);
    sb_radio_split->setStyleSheet(QStringLiteral("QLabel{color:white;font-size:10pt;font-weight:bold;"
                                                 "background:transparent;border-radius:4px;}"));
    top->addWidget(sb_radio_split);
    lay->addLayout(top);
    lay->addWidget(lab(sb_radio_lbl_a, "sb_radio_lbl_a", QStringLiteral("VFO-A"), 9, "#64748B"));
    // The sidebar's width is fixed: a frequency wider than it elides, whole in its tooltip.
    sb_radio_freq = con_nome(new EtichettaRidotta(QStringLiteral("—.—————"), box), "sb_radio_freq");
    // The dashes before any reading, readable on the box's navy like the readings after them.
    m_stili.registra(sb_radio_freq, [](bool d) {
        const QColor c = leggibile(QColor(QStringLiteral("#4ADE80")), QColor(colore_barra_radio(d)));
        return QStringLiteral("QLabel{color:%1;font-size:26pt;font-weight:bold;background:transparent;}").arg(c.name());
    }, dark);
    lay->addWidget(sb_radio_freq);
    sb_radio_freq->setCursor(Qt::PointingHandCursor);
    sb_radio_freq->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // never widens the sidebar
    auto* mb = new QHBoxLayout;
    mb->addWidget(lab(sb_radio_mode, "sb_radio_mode", QStringLiteral("—"), 13, "#60A5FA"));
    mb->addWidget(lab(sb_radio_band, "sb_radio_band", QStringLiteral("—"), 13, "#FBBF24"));
    mb->addStretch(1);
    lay->addLayout(mb);
    auto* bottoni = new QHBoxLayout;
    // The tuples carry the addresses of the members, so the loop can store each new button through
    // b. The labels go through fromUtf8 because the arrow is outside Latin-1.
    for (auto [b, nome, testo] : {std::tuple{&sb_btn_swap, "sb_btn_swap", "⇄ A/B"}, std::tuple{&sb_btn_split, "sb_btn_split", "SPLIT"}}) {
        *b = con_nome(new QPushButton(QString::fromUtf8(testo), box), nome);
        (*b)->setFixedHeight(26);
        (*b)->setStyleSheet(foglio_pulsante(dark, uguale("#2D3748"), uguale("#4A5568"), uguale("white"), 11, 4, true));
        bottoni->addWidget(*b, 1);
    }
    lay->addLayout(bottoni);
    // The second-frequency part, below the buttons, is shown by the radio-bar poll only.
    sb_radio_sep = con_nome(new QFrame(box), "sb_radio_sep");
    sb_radio_sep->setFixedHeight(1);
    sb_radio_sep->setStyleSheet(QStringLiteral("background:#1E3A5F;"));
    auto* riga_sep = new QHBoxLayout;
    riga_sep->setContentsMargins(4, 2, 4, 4); // 14 px from the box's edges with its own 10
    riga_sep->addWidget(sb_radio_sep);
    lay->addLayout(riga_sep);
    lay->addWidget(lab(sb_radio_lbl_b, "sb_radio_lbl_b", QStringLiteral("VFO-B  ·  TX"), 9, "#64748B"));
    lay->addWidget(lab(sb_radio_vfob, "sb_radio_vfob", QString(), 18, "#F472B6"));
    // Hidden one by one, as the three parts sit directly in the box's layout; a hidden widget
    // takes no room there, so the box is shorter without them.
    sb_radio_sep->hide();
    sb_radio_lbl_b->hide();
    sb_radio_vfob->hide();
    outer->addWidget(box);
    // The box needs air around it that its own background must not fill, so the margins belong to
    // a transparent wrapper. Setting the layout moves the box from parent to the wrapper.
    auto* wrap = new QWidget(parent);
    outer->setContentsMargins(10, 0, 10, 10);
    wrap->setLayout(outer);
    return wrap;
}

// Makes the filter fields in the order they are read by _applica_filtri_sidebar. The buttons are
// only named here; collega_filtri connects them.
QWidget* LudranoApp::crea_filtri_sidebar(QWidget* parent)
{
    const bool dark = tema_scuro();
    auto* f = con_nome(new QWidget(parent), "filtri_sidebar");
    auto* lay = new QVBoxLayout(f);
    lay->setContentsMargins(10, 0, 10, 0);
    lay->setSpacing(2);
    // Each label is kept with its key in _sidebar_lang_refs, so a language change can reach it
    // without a member of its own.
    auto etichetta = [&](const char* key) {
        auto* l = new QLabel(T(key), f);
        m_stili.registra(l, [](bool d) { return foglio_etichetta(d, kGrigio, 10, false, nullptr, &kSidebar); }, dark);
        lay->addSpacing(3);
        lay->addWidget(l);
        _sidebar_lang_refs.emplace_back(l, QString::fromLatin1(key));
    };
    auto data = [&](QLineEdit*& e, const char* nome) {
        auto* riga = new QHBoxLayout;
        e = con_nome(new QLineEdit(f), nome);
        e->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
        e->setFixedHeight(26);
        // The joined name is a temporary that lives to the end of this statement, which is enough
        // because con_nome copies it into a QString. _fil_data_da gives _fil_data_da_cal.
        auto* cal = con_nome(pulsante_calendario(f, dark), (std::string(nome) + "_cal").c_str());
        // A copy of the pointer for the click handler, which runs long after e, a reference
        // parameter, has gone out of scope.
        QLineEdit* entry = e;
        connect(cal, &QPushButton::clicked, this, [this, entry] { new CalendarPopup(this, entry); });
        riga->addWidget(e, 1);
        riga->addWidget(cal);
        lay->addLayout(riga);
    };
    // One filter object serves the three boxes, as it keeps no state, and goes away with f, its
    // parent.
    auto* rotella = new RotellaConFuoco(f);
    auto menu = [&](QComboBox*& c, const char* nome, QStringList voci) {
        c = con_nome(new QComboBox(f), nome);
        c->addItems(voci);
        // A click or Tab gives it the focus, the wheel does not.
        c->setFocusPolicy(Qt::StrongFocus);
        c->installEventFilter(rotella);
        lay->addWidget(c);
    };
    etichetta("sb_fil_data_dal");
    data(_fil_data_da, "_fil_data_da");
    etichetta("sb_fil_data_al");
    data(_fil_data_al, "_fil_data_al");
    etichetta("sb_fil_callsign");
    _fil_call = con_nome(new QLineEdit(f), "_fil_call");
    lay->addWidget(_fil_call);
    etichetta("sb_fil_banda");
    // Starts with the entry for every band alone; _aggiorna_sidebar_filtri brings in the others
    // from the log index. _reset_filtri_sidebar looks for this same translated text.
    menu(_fil_banda_om, "_fil_banda_om", {T("filtri_tutte")});
    etichetta("sb_fil_modo");
    menu(_fil_modo_om, "_fil_modo_om", {T("filtri_tutti")});
    etichetta("sb_fil_satellite");
    // Unlike bands and modes, satellites are offered before a log is loaded, from the fixed list.
    menu(_fil_sat_om, "_fil_sat_om", QStringList{T("filtri_tutti")} + griglia::satelliti_fissi());

    auto* riga = new QHBoxLayout;
    // collega_filtri finds this button and the reset one by name and skips a name it does not
    // find, so renaming either here alone would leave it without an action and without an error.
    auto* applica = con_nome(new QPushButton(T("sb_fil_applica"), f), "btn_fil_applica");
    applica->setFixedHeight(28);
    applica->setStyleSheet(foglio_pulsante(dark, uguale("#2B6CB0"), uguale("#3182CE"), uguale("white"), 10));
    _sidebar_lang_refs.emplace_back(applica, QStringLiteral("sb_fil_applica"));
    auto* reset = con_nome(new QPushButton(QStringLiteral("✕"), f), "btn_fil_reset");
    reset->setFixedSize(32, 28);
    reset->setStyleSheet(foglio_pulsante(dark, uguale("#9C4221"), uguale("#C05621"), uguale("white"), 10));
    riga->addWidget(applica, 1);
    riga->addWidget(reset);
    lay->addSpacing(4);
    lay->addLayout(riga);
    return f;
}

QWidget* LudranoApp::crea_intestazione_griglia()
{
    const bool dark = tema_scuro();
    auto* h = con_nome(new QFrame(this), "grid_header");
    // The strip goes on to a second row (and its labels elide) when the grid is narrow.
    m_stili.registra(h, [](bool d) {
        return QStringLiteral("QFrame#grid_header{background:%1;}").arg(kStrisciaGriglia.per(d));
    }, dark);
    auto* lay = new RigaACapo(h, 6);
    lay->setContentsMargins(8, 6, 8, 6);
    lay->setSpacing(6);

    auto* titolo = new EtichettaRidotta(T("sb_log_qso"), h);
    m_stili.registra(titolo, [](bool d) { return foglio_etichetta(d, {"#1A365D", "#90CDF4"}, 12, true, nullptr, &kStrisciaGriglia); },
                     dark);
    _sidebar_lang_refs.emplace_back(titolo, QStringLiteral("sb_log_qso"));
    lay->addWidget(titolo);
    lbl_status = con_nome(new EtichettaRidotta(T("nessun_file"), h), "lbl_status");
    // Captures this rather than a colour, so the sheet is made with whatever m_colore_stato holds
    // at the time of the theme change.
    m_stili.registra(lbl_status, [this](bool d) { return foglio_striscia(d, m_colore_stato); }, dark);
    lay->addWidget(lbl_status);

    const Coppia neutro = uguale("#4A5568"), neutro_hover = uguale("#2D3748"), bianco = uguale("white");
    // Makes one button of the strip. A width of 0 sets no minimum, and a null key leaves the
    // button out of relabelling, as for the ✕ buttons, which read the same in any language.
    auto pulsante = [&](QPushButton*& b, const char* nome, const QString& testo, int larghezza, Coppia faccia,
                        Coppia hover, const char* key) {
        b = con_nome(new QPushButton(testo, h), nome);
        b->setFixedHeight(24);
        if (larghezza)
            b->setMinimumWidth(larghezza); // the text decides when the face is wider than Segoe UI
        // Captured by value: the function outlives this method, and the colour pairs are its
        // locals.
        m_stili.registra(b, [faccia, hover, bianco](bool d) { return foglio_pulsante(d, faccia, hover, bianco, 11); }, dark);
        if (key)
            _sidebar_lang_refs.emplace_back(b, QString::fromLatin1(key));
        lay->addWidget(b);
    };
    pulsante(btn_sel_tutti, "btn_sel_tutti", T("sb_seleziona_tutti"), 120, neutro, neutro_hover, "sb_seleziona_tutti");
    lbl_selezione = con_nome(new EtichettaRidotta(QString(), h), "lbl_selezione");
    m_stili.registra(lbl_selezione,
                     [](bool d) { return foglio_etichetta(d, uguale("#48BB78"), 11, true, nullptr, &kStrisciaGriglia); }, dark);
    lay->addWidget(lbl_selezione);
    pulsante(btn_vedi_coda, "btn_vedi_coda", T("sb_vedi_coda"), 90, neutro, neutro_hover, "sb_vedi_coda");
    pulsante(btn_esporta_sel, "btn_esporta_sel", T("sb_esporta_sel"), 150, {"#2F855A", "#276749"}, {"#276749", "#22543D"},
             "sb_esporta_sel");
    pulsante(btn_elimina_sel, "btn_elimina_sel", T("sb_elimina_sel"), 140, {"#C53030", "#9B2C2C"}, {"#9B2C2C", "#822727"},
             "sb_elimina_sel");
    pulsante(btn_undo_main, "btn_undo_main", T("sb_annulla"), 90, neutro, neutro_hover, "sb_annulla");
    pulsante(btn_desel, "btn_desel", QStringLiteral("✕"), 28, neutro, neutro_hover, nullptr);
    // There is nothing selected, queued or undone at the start. _on_selezione_griglia enables the
    // delete button; the select-all button stays enabled from the outset.
    for (QPushButton* b : {btn_vedi_coda, btn_esporta_sel, btn_elimina_sel, btn_undo_main, btn_desel})
        b->setEnabled(false);
    lay->aggiungi_spinta();

    lbl_filtri = con_nome(new EtichettaRidotta(T("nessun_filtro"), h), "lbl_filtri");
    m_stili.registra(lbl_filtri, [this](bool d) { return foglio_striscia(d, m_colore_filtro); }, dark);
    lay->addWidget(lbl_filtri);
    pulsante(btn_reset_filtro, "btn_reset_filtro", QStringLiteral("✕ Reset filtro"), 100, {"#C05621", "#9C4221"},
             {"#9C4221", "#7B341E"}, nullptr);
    pulsante(btn_search_clear, "btn_search_clear", QStringLiteral("✕"), 28, neutro, neutro_hover, nullptr);
    entry_search = con_nome(new QLineEdit(h), "entry_search");
    entry_search->setFixedWidth(270); // the whole hint, in either language
    entry_search->setPlaceholderText(T("sb_cerca_ph"));
    lay->addWidget(entry_search);
    return h;
}

void LudranoApp::crea_griglia()
{
    tree = con_nome(new VistaGriglia(this), "tree");
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    // Lets the view measure one row and use its height for the rest, which spares a large log the
    // measuring of every row. It holds only while rows are equally high, as the 28 px item height
    // in the grid's sheet makes them.
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_model = new QsoTableModel(this);
    // Comes before the header and selection lines below: the header has no sections without a
    // model, and setting a model gives the view a new selection model, which would drop a
    // connection made earlier.
    tree->setModel(m_model);
    QHeaderView* h = tree->header();
    h->setSectionsClickable(true);
    // Stops the user from dragging headings; mostra_colonne can still move sections from code.
    h->setSectionsMovable(false);
    h->setMinimumSectionSize(0);
    // The index in COLONNE_DEF is the logical index of the section, a pairing that the sort
    // connection below relies on as well.
    for (int i = 0; i < griglia::kNumColonne; ++i) {
        const auto& c = griglia::COLONNE_DEF[i];
        h->resizeSection(i, c.larghezza);
        if (griglia::is_opzionale(QString::fromLatin1(c.id)))
            h->setSectionHidden(i, true); // collapsed until the first refresh
    }
    new LarghezzeGriglia(tree); // fits the widths to the rows; the last column fills the row
    // The signal carries the logical index, which does not change when mostra_colonne moves a
    // column, so the lookup in COLONNE_DEF stays right in any visual order.
    connect(h, &QHeaderView::sectionClicked, this,
            [this](int i) { _sort_tree(QString::fromLatin1(griglia::COLONNE_DEF[i].id)); });
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { _on_selezione_griglia(); });
}

QWidget* LudranoApp::crea_pannello_modifica()
{
    const bool dark = tema_scuro();
    _edit_panel = con_nome(new QFrame(this), "_edit_panel");
    m_stili.registra(_edit_panel, [](bool d) {
        return QStringLiteral("QFrame#_edit_panel{background:%1;border:1px solid %2;}")
            .arg(Coppia{"#EBF4FF", "#101010"}.per(d), Coppia{"#2B6CB0", "#242424"}.per(d));
    }, dark);
    auto* lay = new QVBoxLayout(_edit_panel);
    lay->setContentsMargins(1, 1, 1, 4);
    lay->setSpacing(4);

    auto* head = con_nome(new QFrame(_edit_panel), "ep_header");
    head->setFixedHeight(28);
    // Static, so the lambda below can use it without a capture and it is still there when the
    // sheet is made again after this method has ended.
    static const Coppia kTestata{"#2B6CB0", "#242424"};
    m_stili.registra(head, [](bool d) {
        return QStringLiteral("QFrame#ep_header{background:%1;border:none;}").arg(kTestata.per(d));
    }, dark);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(8, 0, 8, 0);
    auto* titolo = new QLabel(QStringLiteral("✏  ") + T("ep_modifica"), head);
    titolo->setStyleSheet(foglio_etichetta(dark, uguale("white"), 11, true, nullptr, &kTestata));
    _widget_refs.insert(QStringLiteral("ep_modifica"), titolo);
    hl->addWidget(titolo);
    _ep_info = con_nome(new QLabel(T("ep_seleziona"), head), "_ep_modifica_lbl");
    _ep_info->setStyleSheet(foglio_etichetta(dark, uguale("#90CDF4"), 10, false, nullptr, &kTestata));
    hl->addWidget(_ep_info);
    hl->addStretch(1);
    lay->addWidget(head);

    _ep_fields_frame = con_nome(new QScrollArea(_edit_panel), "_ep_fields_frame");
    // The height is fixed and the vertical bar is off, so the fields have to fit in one strip of
    // 68 px; what is too wide is reached by scrolling sideways.
    _ep_fields_frame->setFixedHeight(68);
    _ep_fields_frame->setFrameShape(QFrame::NoFrame);
    _ep_fields_frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _ep_fields_frame->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* fl = new QHBoxLayout;
    fl->setContentsMargins(8, 0, 8, 0);
    fl->addWidget(_ep_fields_frame);
    lay->addLayout(fl);

    // The key does three jobs: translation key of the text, object name of the button and its
    // entry in _widget_refs. Changing one therefore changes the others.
    struct Bottone {
        const char* key;
        int larghezza;
        const char *faccia, *hover;
        bool grassetto;
    };
    const Bottone bottoni[] = {
        {"ep_applica", 90, "#276749", "#2F855A", true},      {"ep_duplica", 80, "#2B6CB0", "#3182CE", false},
        {"ep_su", 60, "#4A5568", "#2D3748", false},          {"ep_giu", 60, "#4A5568", "#2D3748", false},
        {"ep_elimina", 80, "#C05621", "#9C4221", false},     {"ep_colonna", 90, "#4A5568", "#2D3748", false},
        {"ep_normalizza", 100, "#4A5568", "#2D3748", false}, {"dist_calc_from_qso", 140, "#2B6CB0", "#3182CE", false},
    };
    auto* bl = new QHBoxLayout;
    bl->setContentsMargins(8, 0, 8, 0);
    for (const Bottone& b : bottoni) {
        auto* p = con_nome(new QPushButton(T(b.key), _edit_panel), b.key);
        p->setFixedSize(b.larghezza, 28);
        p->setStyleSheet(foglio_pulsante(dark, uguale(b.faccia), uguale(b.hover), uguale("white"), 10, 4, b.grassetto));
        _widget_refs.insert(QString::fromLatin1(b.key), p);
        bl->addWidget(p);
    }
    bl->addStretch(1);
    lay->addLayout(bl);
    return _edit_panel;
}

// Builds the bottom strip with dashes for the contact, DXCC and band figures. _aggiorna_statusbar
// replaces them at the first refresh and fills sb_filt, which starts empty.
QWidget* LudranoApp::crea_barra_stato()
{
    const bool dark = tema_scuro();
    auto* s = con_nome(new QFrame(this), "status_strip");
    s->setFixedHeight(26);
    m_stili.registra(s, [](bool d) {
        return QStringLiteral("QFrame#status_strip{background:%1;}").arg(kBarraStato.per(d));
    }, dark);
    auto* lay = new QHBoxLayout(s);
    lay->setContentsMargins(8, 0, 8, 0);
    lay->setSpacing(16);
    auto lab = [&](QLabel*& l, const char* nome, const QString& testo, const char* colore) {
        l = con_nome(new QLabel(testo, s), nome);
        l->setStyleSheet(foglio_etichetta(dark, uguale(colore), 10, false, nullptr, &kBarraStato));
        lay->addWidget(l);
    };
    lab(sb_qso, "sb_qso", T("dv_qso_dash"), "#90CDF4");
    lab(sb_dxcc, "sb_dxcc", T("dv_dxcc_dash"), "#90CDF4");
    lab(sb_band, "sb_band", T("dv_bande_dash"), "#90CDF4");
    lab(sb_filt, "sb_filt", QString(), "#F6AD55");
    // The stretch takes the spare width, which keeps the figures at the left and the program's
    // mark at the right edge.
    lay->addStretch(1);
    auto* marca = new QLabel(QStringLiteral("ADIF VEK 2.5  ·  www.qx0vek.net"), s);
    marca->setStyleSheet(foglio_etichetta(dark, uguale("#4A6FA5"), 10, false, nullptr, &kBarraStato));
    lay->addWidget(marca);
    return s;
}

} // namespace ludrano
