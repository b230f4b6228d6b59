/*
 * Shows the station profiles in a list and edits one of them in a form. One table of fields drives
 * the form: the constructor builds an entry for each row, conferma() reads the entries back by the
 * same index into an ordered object, and _dialog_profilo() hands that object, or nothing, to its
 * caller. New, Edit and Delete load the profiles again through the main window after the operator
 * has answered, change that copy, save it and rebuild the list. The list must be rebuilt last,
 * because the button that started the action belongs to the old one.
 */
#include "gui/dialogs/gestione_profili.h"

#include "config.h"
#include "core/profili.h"
#include "core/profili_file.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/widgets/etichetta_ridotta.h"
#include "gui/tasti_finestra.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace ludrano {

// The order here is the order of the rows on screen, of the pointers in m_campi and of the keys in
// the form's result. The platform branches give one row each, so the count stays 24 everywhere. A
// new row needs the size raised here, in the extern declaration and in m_campi; a size larger than
// the rows would leave null keys for strcmp() to read.
const std::array<CampoProfilo, 24> CAMPI_PROFILO = {{
    {"nome", "profilo_nome", "es. QX0VEK Home", false},
    {"callsign", "profilo_callsign", "es. QX0VEK", false},
    {"locator", "profilo_locator", "es. KM28ve", false},
    {"nome_op", "profilo_nome_op", "es. Osvaldo", false},
    {"qth", "profilo_qth", "es. Valdrezzo (VZ)", false},
    {"cq_zone", "profilo_cq", "es. 15", false},
    {"itu_zone", "profilo_itu", "es. 28", false},
    {"cloudlog_url", "profilo_cl_url", "es. https://cloudlog.example.net", false},
    {"cloudlog_api_key", "profilo_cl_key", "API key (read/write)", false},
    {"cloudlog_station", "profilo_cl_station", "es. 1", false},
    {"clublog_email", "profilo_cb_email", "es. operatore@example.net", false},
    {"clublog_password", "profilo_cb_pass", "App Password Clublog", true},
    {"clublog_api_key", "profilo_cb_api", "API key Clublog", false},
#ifdef Q_OS_WIN
    {"lotw_tqsl_path", "profilo_lw_path", "es. C:\\Program Files\\TrustedQSL\\tqsl.exe", false},
#elif defined(Q_OS_MACOS)
    {"lotw_tqsl_path", "profilo_lw_path", "es. /Applications/TrustedQSL/tqsl.app", false},
#else
    {"lotw_tqsl_path", "profilo_lw_path", "es. /usr/bin/tqsl", false},
#endif
    {"lotw_station_location", "profilo_lw_loc", "es. Home", false},
    {"lotw_username", "profilo_lw_user", "es. QX0VEK", false},
    {"lotw_password", "profilo_lw_pass", "Password LoTW", true},
    {"eqsl_username", "profilo_eq_user", "es. QX0VEK", false},
    {"eqsl_password", "profilo_eq_pass", "Password eQSL", true},
    {"eqsl_qth_nickname", "profilo_eq_qth", "es. HOME (lascia vuoto se unico QTH)", false},
    {"hamqth_username", "profilo_hqth_user", "es. QX0VEK", false},
    {"hamqth_password", "profilo_hqth_pass", "Password HamQTH", true},
    {"qo100_api_key", "profilo_qo100_key", "API Key da qo100dx.club/profile", false},
    {"qo100_my_grid", "profilo_qo100_grid", "es. KM28ve", false},
}};

namespace {

// The green pair shared by Confirm, New and Use.
constexpr const char* VERDE = "#276749";
constexpr const char* VERDE_HOVER = "#22543D";

QString foglio(const char* faccia, const char* hover, int pt)
{
    return foglio_pulsante(tema_scuro(), uguale(faccia), uguale(hover), uguale("white"), pt);
}

// `nome` is the object name, not a caption. The parent owns the button; size and default behaviour
// are left to the caller.
QPushButton* pulsante(const QString& testo, const QString& nome, const char* faccia, const char* hover, int pt,
                      QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setStyleSheet(foglio(faccia, hover, pt));
    return b;
}

// The text an entry starts with: text as it is, a number as written (a hand-edited file
// may hold a zone as a number), anything else empty.
QString testo_campo(const json::Ordered& profilo, const char* chiave)
{
    // find() adds nothing to the profile, which is const here. A missing key, or a profile that is
    // not an object, ends as an empty entry.
    const auto it = profilo.find(chiave);
    if (it == profilo.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // The number goes through its JSON text: a zone stored as 15 shows "15", and 15.0 shows
    // "15.0".
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return {};
}

// Fixed width, free height.
void solo_altezza(QWidget* w, int larghezza, int altezza)
{
    // Both limits move before the resize. The form calls this twice, first with 440 and then with
    // its measured width, and a resize made first would be held at the old 440.
    w->setMinimumWidth(larghezza);
    w->setMaximumWidth(larghezza);
    w->resize(larghezza, altezza);
}

} // namespace

// `dati` is read while the entries are filled and is not kept, so the caller's object has to live
// just through this call. m_risultato stays empty until a Confirm passes its checks.
DialogoProfilo::DialogoProfilo(QWidget* parent, const QString& titolo, const json::Ordered* dati,
                               ControlloProfilo controllo)
    : QDialog(parent), m_controllo(std::move(controllo))
{
    setObjectName(QStringLiteral("dialogo_profilo"));
    setWindowTitle(titolo);
    setModal(true);
    // Provisional: the final width is set below, once the rows exist and can be measured.
    solo_altezza(this, 440, 560);

    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(titolo, this);
    testa->setTextFormat(Qt::PlainText);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:13pt;"));
    lay->addWidget(testa);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* corpo = new QWidget(scroll);
    auto* righe = new QVBoxLayout(corpo);
    // The labels take the width of the longest one, in either language.
    QFont font_etichette = font();
    // Must match the 11pt in the labels' style sheet below, or the measured width would not fit
    // the text drawn.
    font_etichette.setPointSize(11);
    const QFontMetrics fm(font_etichette);
    int larghezza_etichette = 140;
    // The 8 pixels are slack. A label of 150 px makes the column 158; one of 120 gives 128, and
    // the 140 minimum stands.
    for (const CampoProfilo& c : CAMPI_PROFILO)
        larghezza_etichette = std::max(larghezza_etichette, fm.horizontalAdvance(T(c.etichetta)) + 8);
    // The entries show their whole hint while empty (frame and side margins: 14 px).
    int larghezza_campi = 200;
    // The entries keep the dialog's font, so its own metrics measure them. A hint of 290 px gives
    // 304; one of 180 gives 194, and the 200 minimum stands.
    for (const CampoProfilo& c : CAMPI_PROFILO)
        larghezza_campi = std::max(larghezza_campi, fontMetrics().horizontalAdvance(QString::fromUtf8(c.segnaposto)) + 14);
    // The index ties entry and field together: m_campi[i] belongs to CAMPI_PROFILO[i], and both
    // campo() and conferma() count on it.
    for (std::size_t i = 0; i < CAMPI_PROFILO.size(); ++i) {
        const CampoProfilo& c = CAMPI_PROFILO[i];
        auto* riga = new QHBoxLayout;
        auto* etichetta = new QLabel(T(c.etichetta), corpo);
        etichetta->setFixedWidth(larghezza_etichette);
        etichetta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        etichetta->setStyleSheet(QStringLiteral("font-size:11pt;"));
        riga->addWidget(etichetta);

        auto* e = new QLineEdit(corpo);
        e->setObjectName(QString::fromLatin1(c.chiave));
        e->setFixedWidth(larghezza_campi);
        e->setPlaceholderText(QString::fromUtf8(c.segnaposto));
        // The mask affects the display alone: text() still returns what was typed, so conferma()
        // reads these entries like the others.
        if (c.mascherato) {
            e->setEchoMode(QLineEdit::Password);
            e->setStyleSheet(QStringLiteral("lineedit-password-character:42;")); // "*"
        }
        // New passes no profile: its entries stay empty and show their hints.
        if (dati)
            e->setText(testo_campo(*dati, c.chiave));
        riga->addWidget(e);
        // A plain pointer for later lookups; the entry itself belongs to `corpo`.
        m_campi[i] = e;

        // The one row with a browse button. Its 70 px count in the body's size hint, so the window
        // width measured below makes room for it.
        if (std::strcmp(c.chiave, "lotw_tqsl_path") == 0) {
            auto* sfoglia = pulsante(T("lw_sfoglia"), QStringLiteral("sfoglia_tqsl"), "#4A5568", "#2D3748", 10, corpo);
            sfoglia->setFixedSize(70, 26);
            connect(sfoglia, &QPushButton::clicked, this, &DialogoProfilo::_sfoglia_tqsl);
            riga->addWidget(sfoglia);
        }
        riga->addStretch(1);
        righe->addLayout(riga);
    }
    righe->addStretch(1);
    scroll->setWidget(corpo);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->addWidget(scroll, 1);
    // Wide enough for the rows and the vertical scroll bar: nothing cut, nothing to scroll sideways.
    const QMargins m = lay->contentsMargins();
    // With rows of 520 px, a scroll bar of 15, a frame of 1 and margins of 11, this is 520 + 15 +
    // 2 + 22 = 559, and the window opens at 559 instead of 440. The horizontal bar is off, so a
    // part left out of this sum would be cut with no way to reach it.
    const int larghezza = corpo->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() +
                          2 * scroll->frameWidth() + m.left() + m.right();
    solo_altezza(this, std::max(440, larghezza), 560);

    auto* basso = new QHBoxLayout;
    auto* ok = pulsante(T("conferma_btn"), QStringLiteral("conferma"), VERDE, VERDE_HOVER, 11, this);
    auto* annulla = pulsante(T("cm_annulla"), QStringLiteral("annulla"), "#718096", "#4A5568", 11, this);
    for (QPushButton* b : {ok, annulla}) {
        b->setFixedHeight(34);
        b->setAutoDefault(false); // Return in an entry must not confirm behind the operator's back
        basso->addWidget(b, 1);
    }
    connect(ok, &QPushButton::clicked, this, &DialogoProfilo::conferma);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(basso);
    // Comes once the buttons exist, since it is given the object name of one of them.
    solo_principale_predefinito(this, "conferma");
}

// Compares the text of the keys, not their addresses, so a caller may pass its own literal. A key
// outside the table gives nullptr; the caller below needs no test, because "lotw_tqsl_path" has a
// row on each platform.
QLineEdit* DialogoProfilo::campo(const char* chiave) const
{
    for (std::size_t i = 0; i < CAMPI_PROFILO.size(); ++i)
        if (std::strcmp(CAMPI_PROFILO[i].chiave, chiave) == 0)
            return m_campi[i];
    return nullptr;
}

// Reads the entries, then checks the required fields, then asks the caller's check. A refusal
// returns before m_risultato is touched and leaves the form open with what was typed.
void DialogoProfilo::conferma()
{
    json::Ordered r = json::Ordered::object();
    for (std::size_t i = 0; i < CAMPI_PROFILO.size(); ++i) {
        // Blanks go from the ends only: "  qx0vek " becomes "QX0VEK" as a callsign, while a space
        // inside a name stays.
        QString v = m_campi[i]->text().trimmed();
        if (std::strcmp(CAMPI_PROFILO[i].chiave, "callsign") == 0)
            v = v.toUpper();
        // Empty entries are stored too, as empty text. That is how a field cleared in Edit
        // overwrites the old value in unisci_modifica() instead of leaving it there.
        r[CAMPI_PROFILO[i].chiave] = v.toStdString();
    }
    // Tested after trimming, so an entry holding blanks alone counts as empty.
    if (r["nome"].get<std::string>().empty() || r["callsign"].get<std::string>().empty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Nome profilo e Callsign sono obbligatori."));
        return;
    }
    // The check is optional, and calling an empty std::function would throw.
    if (m_controllo) {
        if (const QString no = m_controllo(r); !no.isEmpty()) {
            prompts().warning(this, QStringLiteral("Attenzione"), no);
            return;
        }
    }
    // The result is in place before accept() ends exec(), since _dialog_profilo() reads it
    // straight after.
    m_risultato = std::move(r);
    accept();
}

void DialogoProfilo::_sfoglia_tqsl()
{
#ifdef Q_OS_WIN
    const QString tutti = QStringLiteral("*.*");
#else
    const QString tutti = QStringLiteral("*"); // programs carry no extension here
#endif
    // %1 takes the pattern chosen above; on Windows the filter ends as "Tutti i file (*.*)".
    const QString scelto =
        prompts().open_file(this, T("dv_sel_tqsl"), QStringLiteral("Eseguibile (*.exe);;Tutti i file (%1)").arg(tutti));
    // An empty answer keeps the path already in the entry.
    if (!scelto.isEmpty())
        campo("lotw_tqsl_path")->setText(scelto);
}

void DialogoProfilo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    in_primo_piano(this);
}

// The return code of exec() is not needed: m_risultato is filled by a Confirm that passed its
// checks and by nothing else, so Cancel, Esc and closing the window all give an empty optional.
// The result is copied out before the form on the stack goes.
std::optional<json::Ordered> _dialog_profilo(QWidget* parent, const QString& titolo, const json::Ordered* dati,
                                             ControlloProfilo controllo)
{
    DialogoProfilo d(parent, titolo, dati, std::move(controllo));
    d.exec();
    return d.risultato();
}

// With entries A, B, C, editing A under its own name leaves the order alone, while renaming it to
// D gives B, C, D. Keys the form does not carry survive, because the merge starts from the stored
// entry.
void unisci_modifica(json::Ordered& profili, const QString& vecchio, const json::Ordered& modulo)
{
    const std::string da = vecchio.toStdString();
    const std::string a = modulo.value("nome", std::string());
    const auto it = profili.find(da);
    // A copy, taken before the erasures below make `it` invalid. An entry that is not an object
    // cannot take keys and is replaced by a fresh one.
    json::Ordered voce = it != profili.end() && it->is_object() ? *it : json::Ordered::object();
    for (const auto& [k, v] : modulo.items())
        voce[k] = v;
    // Assigning through the iterator is what keeps the entry's place. The same name with no stored
    // entry goes on to the append below.
    if (da == a && it != profili.end()) {
        *it = std::move(voce);
        return;
    }
    profili.erase(da);
    profili.erase(a); // a name stored anew goes to the end
    profili[a] = std::move(voce);
}

// The main window is both parent and m_app, so the reference stays valid as long as this window
// exists.
GestioneProfiliDialog::GestioneProfiliDialog(LudranoApp& app) : QDialog(&app), m_app(app)
{
    setObjectName(QStringLiteral("gestione_profili"));
    setWindowTitle(T("profili"));
    setModal(true);
    solo_altezza(this, 520, 480);

    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(T("profili"), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14pt;"));
    lay->addWidget(testa);

    // No active profile and an empty name show the same dash.
    const QString attivo = m_app.profilo_attivo.value_or(QString());
    auto* riga_attivo =
        new QLabel(T("profilo_attivo") + QStringLiteral(" ") + (attivo.isEmpty() ? QStringLiteral("—") : attivo), this);
    riga_attivo->setObjectName(QStringLiteral("riga_attivo"));
    // Profile names are free text: one holding tags must show as typed, not as rich text.
    riga_attivo->setTextFormat(Qt::PlainText);
    riga_attivo->setStyleSheet(QStringLiteral("color:%1;font-size:10pt;").arg(leggibile(QStringLiteral("#90CDF4"), tema_scuro())));
    lay->addWidget(riga_attivo);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // A fixed height makes a long list scroll inside its area and keeps the New button in place.
    scroll->setFixedHeight(260);
    auto* interno = new QWidget(scroll);
    m_contenitore = new QVBoxLayout(interno);
    m_contenitore->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(interno);
    lay->addWidget(scroll);
    lay->addStretch(1);

    auto* crea = pulsante(QStringLiteral("+ ") + T("profilo_nuovo"), QStringLiteral("nuovo"), VERDE, VERDE_HOVER, 11, this);
    crea->setFixedHeight(34);
    crea->setAutoDefault(false);
    connect(crea, &QPushButton::clicked, this, &GestioneProfiliDialog::nuovo);
    lay->addWidget(crea);

    // Needs m_contenitore, set above.
    aggiorna_lista();
    solo_principale_predefinito(this);
}

// Replaces the whole list with one of three contents: the waiting line, the line for no profiles,
// or one row per profile. Everything hangs from m_elenco, so dropping that widget drops the rows
// and their connections.
void GestioneProfiliDialog::aggiorna_lista()
{
    // The old list may hold the button whose click got us here: it goes later.
    if (m_elenco) {
        // Hidden at once, because deletion waits for the event loop and both lists would show
        // until then.
        m_elenco->hide();
        m_elenco->deleteLater();
    }
    m_elenco = new QWidget(m_contenitore->parentWidget());
    m_elenco->setObjectName(QStringLiteral("elenco"));
    m_contenitore->addWidget(m_elenco);
    auto* righe = new QVBoxLayout(m_elenco);
    righe->setSpacing(3);

    const json::Ordered profili = m_app._carica_profili();
    if (m_app.archivio_profili().letture_in_corso()) {
        // The keyring has not answered yet: no row may offer a form that would show a stored
        // credential as empty. The list comes when it has answered (or given up).
        auto* attesa = new QLabel(T("prof_lettura_portachiavi"), m_elenco);
        attesa->setObjectName(QStringLiteral("lettura_portachiavi"));
        attesa->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
        righe->addWidget(attesa);
        righe->addStretch(1);
        // The answer runs the whole method again: if a reading is still going on by then, the
        // waiting line comes back and a new call is registered.
        m_app.archivio_profili().quando_lette(this, [this] { aggiorna_lista(); });
        return;
    }
    // No return here: the loop below simply makes no rows and the closing stretch is still added.
    if (profili.empty()) {
        auto* vuoto = new QLabel(T("pref_no_profili"), m_elenco);
        vuoto->setObjectName(QStringLiteral("nessun_profilo"));
        vuoto->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
        righe->addWidget(vuoto);
    }
    const QString attivo = m_app.profilo_attivo.value_or(QString());
    int i = 0;
    for (const auto& [chiave, profilo] : profili.items()) {
        const QString nome = QString::fromStdString(chiave);
        auto* riga = new QFrame(m_elenco);
        riga->setObjectName(QStringLiteral("riga_%1").arg(i));
        // The selector names the frame itself, so the border does not spread to the labels and
        // buttons inside. Row 0 of the active profile becomes "#riga_0{border:1px solid
        // #4299E1;...}".
        riga->setStyleSheet(QStringLiteral("#riga_%1{border:1px solid %2;border-radius:0px;}")
                                .arg(i)
                                .arg(nome == attivo ? QStringLiteral("#4299E1") : QStringLiteral("#2D3748")));
        auto* rl = new QHBoxLayout(riga);
        const QString sep = QStringLiteral("  |  ");
        // The row takes the list's width: a long text is cut, so its buttons stay in view.
        auto* testo = new EtichettaRidotta(QStringLiteral("  ") + testo_profilo(profilo, "callsign") + sep + nome + sep +
                                               testo_profilo(profilo, "locator") + sep + testo_profilo(profilo, "qth"),
                                           riga);
        testo->setObjectName(QStringLiteral("testo_%1").arg(i));
        testo->setTextFormat(Qt::PlainText);
        testo->setStyleSheet(QStringLiteral("font-size:11pt;"));
        rl->addWidget(testo, 1);

        // Each button keeps the name and the profile as this list read them.
        struct Azione {
            const char* testo;
            const char* nome;
            const char* faccia;
            const char* hover;
            std::function<void()> fai;
        };
        // Left to right: Delete, Edit, Use. The actions hold copies of name and profile, because
        // `profili` ends with this method and the click comes later. %1 takes the row number, so
        // row 2 has "del_2".
        const Azione azioni[] = {
            {"cm_del", "del_%1", "#C05621", "#9C4221", [this, nome] { elimina(nome); }},
            {"cm_mod", "mod_%1", "#2B6CB0", "#2C5282", [this, nome, p = profilo] { modifica(nome, p); }},
            {"cm_usa", "usa_%1", VERDE, VERDE_HOVER, [this, nome, p = profilo] { usa(nome, p); }},
        };
        for (const Azione& a : azioni) {
            auto* b = pulsante(T(a.testo), QString::fromLatin1(a.nome).arg(i), a.faccia, a.hover, 10, riga);
            b->setFixedSize(50, 26);
            b->setAutoDefault(false);
            // The connection keeps its own copy of the action; `azioni` itself ends with this turn
            // of the loop.
            connect(b, &QPushButton::clicked, this, a.fai);
            rl->addWidget(b);
        }
        righe->addWidget(riga);
        ++i;
    }
    righe->addStretch(1);
}

// The check loads the profiles when Confirm is pressed, not when the form opens, so a name taken
// in the meantime is refused too. `proprio` is captured by value, as the check outlives this call.
ControlloProfilo GestioneProfiliDialog::nome_libero(const QString& proprio)
{
    return [this, proprio](const json::Ordered& r) {
        const std::string nome = r.value("nome", std::string());
        // Editing "Home" may keep "Home", but not take the name of another entry. Case counts:
        // "home" is a different name. New passes an empty `proprio`, which cannot match, since
        // conferma() has already refused an empty name.
        if (QString::fromStdString(nome) == proprio || !m_app._carica_profili().contains(nome))
            return QString();
        return QStringLiteral("Esiste già un profilo di nome '%1': scegli un altro nome.").arg(QString::fromStdString(nome));
    };
}

void GestioneProfiliDialog::nuovo()
{
    const auto modulo = _dialog_profilo(this, T("profilo_nuovo"), nullptr, nome_libero({}));
    if (!modulo)
        return;
    // Loaded after the form has closed, so that changes made while it was open are not written
    // over.
    json::Ordered profili = m_app._carica_profili();
    // The name was free at Confirm, so this adds an entry at the end.
    profili[(*modulo)["nome"].get<std::string>()] = *modulo;
    m_app._salva_profili(profili);
    aggiorna_lista();
}

// `profilo` is what the list read and serves to fill the form and to tell which credentials were
// touched; the merge itself works on a fresh load.
void GestioneProfiliDialog::modifica(const QString& nome, const json::Ordered& profilo)
{
    auto modulo = _dialog_profilo(this, T("profilo_modifica"), &profilo, nome_libero(nome));
    if (!modulo)
        return;
    json::Ordered profili = m_app._carica_profili();
    // A credential the form showed as the list read it, untouched, keeps what the store holds
    // now: its answer may have come after the list was read. One the operator cleared or
    // changed is written, and a cleared one deletes its entry.
    if (const auto it = profili.find(nome.toStdString()); it != profili.end() && it->is_object())
        for (const std::string_view chiave : CHIAVI_CREDENZIALI) {
            const std::string k(chiave);
            const auto v = modulo->find(k);
            // The form trims its result, so the old text is trimmed for the comparison too;
            // otherwise a stored value with a blank at its end would look changed. If the form
            // showed "abc" and returns "abc", the key leaves `modulo` and the merge keeps the
            // stored value; if it returns empty text, that is written.
            if (v != modulo->end() && v->is_string() &&
                QString::fromStdString(v->get<std::string>()) == testo_campo(profilo, k.c_str()).trimmed())
                modulo->erase(k);
        }
    // Must follow the loop above: a key still in `modulo` overwrites the stored one.
    unisci_modifica(profili, nome, *modulo);
    const QString nuovo_nome = QString::fromStdString((*modulo)["nome"].get<std::string>());
    // The active name, and the profile the log on screen belongs to, follow only a rename
    // the file took.
    if (m_app._salva_profili(profili) && nuovo_nome != nome) {
        m_app._profilo_rinominato(nome, nuovo_nome);
        // An empty optional equals no name, so with no active profile nothing changes here.
        if (m_app.profilo_attivo == nome) {
            m_app.profilo_attivo = nuovo_nome;
            m_app.btn_profili->setText(nuovo_nome);
        }
    }
    aggiorna_lista();
}

void GestioneProfiliDialog::elimina(const QString& nome)
{
    if (!prompts().ask_yes_no(this, QStringLiteral("Elimina"),
                              QStringLiteral("Eliminare il profilo '") + nome + QStringLiteral("'?")))
        return;
    json::Ordered profili = m_app._carica_profili();
    // Erasing a name that is no longer there does nothing.
    profili.erase(nome.toStdString());
    // A profile the file still holds stays the active one.
    if (m_app._salva_profili(profili)) {
        // No new name: the old one has no successor.
        m_app._profilo_rinominato(nome, std::nullopt);
        if (m_app.profilo_attivo == nome) {
            m_app.profilo_attivo.reset();
            m_app.btn_profili->setText(QStringLiteral("—"));
        }
    }
    // Runs after a failed save as well, so the list shows what the main window loads now.
    aggiorna_lista();
}

// Works on the profile as the list read it, with no fresh load.
void GestioneProfiliDialog::usa(const QString& nome, const json::Ordered& profilo)
{
    m_app._imposta_default(nome);
    json::Ordered p = profilo;
    // The key in the list wins over a "nome" inside the profile, which may differ or be absent in
    // a file edited by hand.
    p["nome"] = nome.toStdString();
    m_app._applica_profilo(p);
    // The rows compare with the active name again, so the coloured border follows what the main
    // window now holds.
    aggiorna_lista();
}

void GestioneProfiliDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    in_primo_piano(this);
}

} // namespace ludrano
