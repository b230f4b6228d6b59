/*
 * Builds the hand-logging window and turns its entries into log records. The constructor lays out
 * the widgets, restores the values kept from the last insert and starts a UTC timer. Operator
 * actions then run small handlers that link callsign to country, band to frequency, mode to
 * reports and satellite name to band. They hang on signals that writes from code do not emit, so
 * code that needs a handler's effect must call it. Inserting runs every check first, then appends
 * one record to the main window's lists, saves the shared values and readies the form for the next
 * contact.
 */
#include "gui/dialogs/aggiungi_qso.h"

#include "config.h"
#include "core/orologio.h"
#include "core/qso.h"
#include "core/validazione_campi.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"
#include "utils/bandplan.h"
#include "radio/lettura_radio.h"
#include "radio/radio_su_thread.h"
#include "utils/satellite_nomi.h"
#include "utils/dxcc.h"
#include "utils/maidenhead.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace ludrano {

// Feeds both band boxes. These are not editable, so setCurrentText ignores a name missing here and
// the box stays where it was. The default "20m" of UltimiAggiungiQso therefore has to remain in
// the list with this exact spelling.
const QStringList AggiungiQsoDialog::BANDE = {
    QStringLiteral("160m"), QStringLiteral("80m"),  QStringLiteral("60m"),   QStringLiteral("40m"),
    QStringLiteral("30m"),  QStringLiteral("20m"),  QStringLiteral("17m"),   QStringLiteral("15m"),
    QStringLiteral("12m"),  QStringLiteral("10m"),  QStringLiteral("6m"),    QStringLiteral("4m"),
    QStringLiteral("2m"),   QStringLiteral("1.25m"), QStringLiteral("70cm"), QStringLiteral("33cm"),
    QStringLiteral("23cm"), QStringLiteral("13cm"), QStringLiteral("9cm"),   QStringLiteral("6cm"),
    QStringLiteral("3cm"),  QStringLiteral("1.25cm"), QStringLiteral("6mm")};

// Also decides which modes a rig reading may select, by an exact comparison in upper case.
const QStringList AggiungiQsoDialog::MODI = {
    QStringLiteral("SSB"),  QStringLiteral("CW"),   QStringLiteral("FT8"),    QStringLiteral("FT4"),
    QStringLiteral("FT2"),  QStringLiteral("RTTY"), QStringLiteral("PSK31"),  QStringLiteral("MFSK"),
    QStringLiteral("JT65"), QStringLiteral("JT9"),  QStringLiteral("WSPR"),   QStringLiteral("AM"),
    QStringLiteral("FM"),   QStringLiteral("SSTV"), QStringLiteral("PKT"),    QStringLiteral("OLIVIA"),
    QStringLiteral("DOMINO"), QStringLiteral("THOR")};

// The empty first entry is what a contact without a satellite mode starts on, and it leaves
// sat_mode out of the record.
const QStringList AggiungiQsoDialog::SAT_MODI = {
    QString(),           QStringLiteral("V/U"), QStringLiteral("U/V"), QStringLiteral("U/U"),
    QStringLiteral("V/V"), QStringLiteral("L/U"), QStringLiteral("U/L"), QStringLiteral("L/S"),
    QStringLiteral("S/L"), QStringLiteral("U/S"), QStringLiteral("V/S")};

QString AggiungiQsoDialog::rst_default(const QString& modo)
{
    // Every mode in MODI has a row here, so the fallback below serves only other names. A mode
    // added to MODI without a row would silently report "59".
    static const std::pair<const char*, const char*> kRst[] = {
        {"SSB", "59"},   {"AM", "59"},     {"FM", "59"},     {"SSTV", "59"},  {"CW", "599"},   {"RTTY", "599"},
        {"PSK31", "599"}, {"PKT", "599"},  {"OLIVIA", "599"}, {"DOMINO", "599"}, {"THOR", "599"}, {"FT8", "+01"},
        {"FT4", "+01"},  {"FT2", "+01"},   {"MFSK", "+01"},  {"JT65", "+01"}, {"JT9", "+01"},  {"WSPR", "-10"},
    };
    // Trimmed and upper-cased to match the table: " ft8 " becomes "FT8" and gives "+01".
    const QString m = modo.trimmed().toUpper();
    for (const auto& [nome, rst] : kRst)
        if (m == QLatin1String(nome))
            return QString::fromLatin1(rst);
    return QStringLiteral("59");
}

namespace {

// Colours of the line under the satellite field: green for a recognised name, orange for an
// unknown one. A null colour means grey there.
const char* const kVerdeOk = "#48BB78";
const char* const kArancio = "#F6AD55";

// The satellite panel speaks Italian in both languages.
const QString kEtichettaFreqRx = QStringLiteral("Freq. RX (downlink MHz)");

// A key that edits or moves in an entry; focus moves and bare modifiers are not typing.
bool digitazione(const QKeyEvent* k)
{
    // Works by exclusion, so arrows, Home and Delete count as typing too. Moving the cursor in the
    // date has to stop the clock, or the next tick would rewrite the text under it.
    switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return false;
    default:
        return true;
    }
}

QLineEdit* entry(QWidget* parent, const char* nome, int larghezza, const QString& segnaposto = {})
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFixedWidth(larghezza);
    e->setPlaceholderText(segnaposto);
    return e;
}

// A filled box starts on its first item, so a list that may stay blank needs an empty first entry,
// as the two in the satellite panel have.
QComboBox* lista(QWidget* parent, const char* nome, const QStringList& voci)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(nome));
    c->setFixedWidth(140);
    c->addItems(voci);
    return c;
}

} // namespace

AggiungiQsoDialog::AggiungiQsoDialog(LudranoApp* app, UltimiAggiungiQso& ultimi, int tick_ms)
    : QWidget(app, Qt::Dialog | Qt::WindowStaysOnTopHint), m_app(app), m_ultimi(ultimi)
{
    // Closing destroys the object, so a pointer to the dialog must not be used after its window
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("aggiungi_qso"));
    setWindowTitle(T("addqso_titolo"));
    costruisci();

    // Values at opening: the sticky ones, the frequency of the band when none is kept.
    _aq_var_banda->setCurrentText(m_ultimi.banda);
    // An empty kept frequency falls back to the band's default, as on the first opening of a run,
    // when only band and mode have preset values.
    _aq_freq->setText(m_ultimi.freq.isEmpty() ? _freq_da_banda(m_ultimi.banda) : m_ultimi.freq);
    _aq_var_modo->setCurrentText(m_ultimi.modo);
    m_sat->setText(m_ultimi.sat);
    m_sat_mode->setCurrentText(m_ultimi.sat_mode);
    m_band_rx->setCurrentText(m_ultimi.band_rx);
    m_freq_rx->setText(m_ultimi.freq_rx);
    // Setting the mode from code does not emit activated, so the reports are filled by this direct
    // call.
    _su_cambio_modo();
    m_sat_modalita->setChecked(!m_ultimi.sat.isEmpty());
    // setChecked emits toggled only on a change. With no kept satellite the box stays off and
    // nothing is emitted, so this call is what hides the panel and sets the window size.
    _mostra_pannello_sat(m_sat_modalita->isChecked());
    // The name equals the kept one, so this check shows the status line but leaves the band and
    // frequency restored above alone.
    if (!m_sat->text().trimmed().isEmpty())
        _verifica_satellite();

    // Fills date and time at once; otherwise both would stay empty until the first timeout.
    _tick();
    m_orologio = new QTimer(this);
    m_orologio->setInterval(tick_ms);
    connect(m_orologio, &QTimer::timeout, this, &AggiungiQsoDialog::_tick);
    m_orologio->start();
    esc_chiude(this);
    _aq_call->setFocus();
}

void AggiungiQsoDialog::costruisci()
{
    const bool dark = tema_scuro();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 14, 20, 14);
    lay->setSpacing(6);

    auto* titolo = new QLabel(QStringLiteral("➕ ") + T("addqso_titolo"), this);
    titolo->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15pt;"));
    lay->addWidget(titolo);
    m_contatore = new QLabel(this);
    m_contatore->setObjectName(QStringLiteral("addqso_inseriti"));
    m_contatore->setStyleSheet(foglio_etichetta(dark, kGrigio, 10));
    lay->addWidget(m_contatore);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(2);
    int riga = 0;
    // Each field sits under its label; `col` 0 or 1, `span` 2 for the wide ones.
    const auto campo = [&](int col, const QString& etichetta, QWidget* w, int span = 1) {
        // Label goes on row `riga` and widget on the next, so each pair of calls is followed by
        // `riga += 2`. The lambda sees the current value because it captures by reference.
        form->addWidget(new QLabel(etichetta, this), riga, col, 1, span);
        form->addWidget(w, riga + 1, col, 1, span, Qt::AlignLeft);
    };

    m_data = entry(this, "addqso_data", 140);
    m_ora = entry(this, "addqso_ora", 140);
    campo(0, T("addqso_data"), m_data);
    campo(1, T("addqso_ora"), m_ora);
    riga += 2;
    m_live = new QCheckBox(T("addqso_live"), this);
    m_live->setObjectName(QStringLiteral("addqso_live"));
    m_live->setChecked(true);
    form->addWidget(m_live, riga++, 0, 1, 2);

    _aq_call = entry(this, "_aq_call", 140, T("aq_ph_call"));
    _aq_country = entry(this, "_aq_country", 140, T("aq_ph_country"));
    campo(0, T("addqso_call"), _aq_call);
    campo(1, T("addqso_country"), _aq_country);
    riga += 2;

    _aq_var_banda = lista(this, "_aq_var_banda", BANDE);
    _aq_freq = entry(this, "_aq_freq", 140);
    campo(0, T("addqso_banda"), _aq_var_banda);
    campo(1, T("addqso_freq"), _aq_freq);
    riga += 2;

    _aq_var_modo = lista(this, "_aq_var_modo", MODI);
    m_sat = entry(this, "addqso_satellite", 140, T("aq_ph_sat"));
    campo(0, T("addqso_modo"), _aq_var_modo);
    campo(1, T("addqso_satellite"), m_sat);
    riga += 2;
    m_sat_stato = new QLabel(this);
    m_sat_stato->setObjectName(QStringLiteral("sat_stato"));
    // The line can repeat a name the operator typed, and plain text keeps it from being read as
    // markup.
    m_sat_stato->setTextFormat(Qt::PlainText);
    m_sat_stato->setWordWrap(true);
    m_sat_stato->setFixedWidth(140);
    stato_satellite(QString(), nullptr);
    form->addWidget(m_sat_stato, riga++, 1, Qt::AlignLeft);

    m_rst_tx = entry(this, "addqso_rst_tx", 140);
    m_rst_rx = entry(this, "addqso_rst_rx", 140);
    campo(0, T("addqso_rst_tx"), m_rst_tx);
    campo(1, T("addqso_rst_rx"), m_rst_rx);
    riga += 2;

    m_locator = entry(this, "addqso_locator", 290, T("aq_ph_loc"));
    campo(0, T("addqso_locator"), m_locator, 2);
    riga += 2;

    m_sat_modalita = new QCheckBox(QStringLiteral("🛰 Modalità satellite (downlink RX + modo)"), this);
    m_sat_modalita->setObjectName(QStringLiteral("sat_modalita"));
    form->addWidget(m_sat_modalita, riga++, 0, 1, 2);
    lay->addLayout(form);

    m_pannello_sat = new QWidget(this);
    m_pannello_sat->setObjectName(QStringLiteral("pannello_sat"));
    auto* pannello = new QGridLayout(m_pannello_sat);
    pannello->setContentsMargins(0, 0, 0, 0);
    pannello->setHorizontalSpacing(10);
    pannello->setVerticalSpacing(2);
    m_sat_mode = lista(m_pannello_sat, "sat_mode", SAT_MODI);
    // Editable, so a mode outside the list can be typed. NoInsert keeps such a text out of the
    // list, while currentText still returns it.
    m_sat_mode->setEditable(true);
    m_sat_mode->setInsertPolicy(QComboBox::NoInsert);
    // The extra empty entry lets the downlink band stay unset, and band_rx is then not written.
    m_band_rx = lista(m_pannello_sat, "band_rx", QStringList{QString()} + BANDE);
    m_freq_rx = entry(m_pannello_sat, "freq_rx", 290, QStringLiteral("frequenza di ricezione (downlink)"));
    pannello->addWidget(new QLabel(QStringLiteral("Modo sat (TX/RX)"), m_pannello_sat), 0, 0);
    pannello->addWidget(m_sat_mode, 1, 0, Qt::AlignLeft);
    pannello->addWidget(new QLabel(QStringLiteral("Banda RX (downlink)"), m_pannello_sat), 0, 1);
    pannello->addWidget(m_band_rx, 1, 1, Qt::AlignLeft);
    pannello->addWidget(new QLabel(kEtichettaFreqRx, m_pannello_sat), 2, 0, 1, 2);
    pannello->addWidget(m_freq_rx, 3, 0, 1, 2, Qt::AlignLeft);
    lay->addWidget(m_pannello_sat);
    lay->addStretch(1);

    auto* radio = new QPushButton(T("aq_leggi_radio"), this);
    radio->setObjectName(QStringLiteral("aq_leggi_radio"));
    radio->setFixedHeight(32);
    radio->setStyleSheet(foglio_pulsante(dark, uguale("#2B6CB0"), uguale("#2C5282"), kBianco, 10));
    lay->addWidget(radio);
    auto* pulsanti = new QHBoxLayout;
    auto* inserisci_btn = new QPushButton(T("addqso_btn_inserisci"), this);
    inserisci_btn->setObjectName(QStringLiteral("addqso_btn_inserisci"));
    inserisci_btn->setFixedHeight(40);
    inserisci_btn->setStyleSheet(foglio_pulsante(dark, uguale("#276749"), uguale("#2F855A"), kBianco, 13, 4, true));
    auto* chiudi = new QPushButton(T("addqso_btn_chiudi"), this);
    chiudi->setObjectName(QStringLiteral("addqso_btn_chiudi"));
    chiudi->setFixedHeight(40);
    chiudi->setStyleSheet(foglio_pulsante(dark, uguale("#718096"), uguale("#4A5568"), kBianco, 11));
    pulsanti->addWidget(inserisci_btn, 1);
    pulsanti->addWidget(chiudi, 1);
    lay->addLayout(pulsanti);

    // Handlers hang on what only the operator does (key events, focus, picks, edits),
    // so that text written into the fields from outside runs none of them.
    for (QWidget* w : {static_cast<QWidget*>(m_data), static_cast<QWidget*>(m_ora),
                       static_cast<QWidget*>(_aq_call), static_cast<QWidget*>(_aq_country),
                       static_cast<QWidget*>(m_sat)})
        w->installEventFilter(this);
    // textEdited catches changes that come without a key press, such as a paste with the mouse. It
    // is not emitted by setText, so the ticks that write these fields do not stop their own clock.
    connect(m_data, &QLineEdit::textEdited, this, &AggiungiQsoDialog::ferma_orologio);
    connect(m_ora, &QLineEdit::textEdited, this, &AggiungiQsoDialog::ferma_orologio);
    connect(_aq_call, &QLineEdit::textEdited, this, &AggiungiQsoDialog::_su_cambio_call);
    // Once the operator edits the country, the callsign no longer overwrites it until the next
    // insert sets the flag again.
    connect(_aq_country, &QLineEdit::textEdited, this, [this] { m_paese_auto = false; });
    connect(m_sat, &QLineEdit::textEdited, this, &AggiungiQsoDialog::_verifica_satellite);
    // Ticking the box refreshes the time immediately instead of at the next timeout. clicked is
    // not emitted by setChecked, so code that turns the clock on calls _tick itself.
    connect(m_live, &QCheckBox::clicked, this, [this](bool acceso) {
        if (acceso)
            _tick();
    });
    // activated fires for a pick by the operator, not for setCurrentText. With currentTextChanged,
    // a rig reading would have its frequency replaced by the band's default.
    connect(_aq_var_banda, &QComboBox::activated, this, &AggiungiQsoDialog::_su_cambio_banda);
    connect(_aq_var_modo, &QComboBox::activated, this, &AggiungiQsoDialog::_su_cambio_modo);
    // Here toggled is needed rather than clicked: _verifica_satellite ticks the box from code and
    // the panel must follow.
    connect(m_sat_modalita, &QCheckBox::toggled, this, &AggiungiQsoDialog::_mostra_pannello_sat);
    connect(radio, &QPushButton::clicked, this, &AggiungiQsoDialog::_leggi_da_radio);
    connect(inserisci_btn, &QPushButton::clicked, this, &AggiungiQsoDialog::inserisci);
    connect(chiudi, &QPushButton::clicked, this, &QWidget::close);
    // Return and the keypad's Enter are different keys, so each gets its shortcut. The context
    // limits both to focus inside this dialog, which matters when several are open.
    for (const QKeySequence& tasto : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* s = new QShortcut(tasto, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, &AggiungiQsoDialog::inserisci);
    }
}

bool AggiungiQsoDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees an event before the entry does. On a key press the text is still the old
    // one, so only flags change there, while the callsign and satellite lookups wait for the
    // release.
    switch (event->type()) {
    case QEvent::KeyPress:
        if (digitazione(static_cast<QKeyEvent*>(event))) {
            if (watched == m_data || watched == m_ora)
                ferma_orologio();
            else if (watched == _aq_country)
                m_paese_auto = false;
        }
        break;
    // Leaving the field also looks up a callsign or satellite that code wrote with setText, which
    // ran no handler at the time.
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
        if (watched == _aq_call)
            _su_cambio_call();
        else if (watched == m_sat)
            _verifica_satellite();
        break;
    default:
        break;
    }
    // The event is passed on, so the entry still handles its keys and focus changes as usual.
    return QWidget::eventFilter(watched, event);
}

void AggiungiQsoDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    raise();
    activateWindow();
    _aq_call->setFocus();
}

void AggiungiQsoDialog::closeEvent(QCloseEvent* event)
{
    // The window goes away with the next event-loop turn; no tick may land before that.
    m_orologio->stop();
    QWidget::closeEvent(event);
}

void AggiungiQsoDialog::_tick()
{
    // The check box alone gates the clock: the timer keeps running while it is off, and ticking it
    // again needs no restart.
    if (!m_live->isChecked())
        return;
    // One reading serves both fields, so date and time cannot fall on different sides of midnight.
    // 5 March 2024 at 09:07:03 UTC gives 20240305 and 090703.
    const QDateTime ora = adesso().toUTC();
    m_data->setText(ora.toString(QStringLiteral("yyyyMMdd")));
    m_ora->setText(ora.toString(QStringLiteral("HHmmss")));
}

void AggiungiQsoDialog::ferma_orologio()
{
    m_live->setChecked(false);
}

void AggiungiQsoDialog::_su_cambio_call()
{
    // A country typed by hand wins over the one the callsign gives.
    if (!m_paese_auto)
        return;
    const QString call = _aq_call->text().trimmed();
    if (call.isEmpty())
        return;
    if (const std::optional<EntitaDxcc> e = dxcc_da_nominativo(call))
        _aq_country->setText(e->paese);
}

void AggiungiQsoDialog::_su_cambio_banda()
{
    const QString f = _freq_da_banda(_aq_var_banda->currentText());
    // A band without a default frequency leaves the present text in place.
    if (!f.isEmpty())
        _aq_freq->setText(f);
}

void AggiungiQsoDialog::_su_cambio_modo()
{
    // Overwrites both reports, even typed ones, which is why only the constructor and a pick by
    // the operator run it.
    const QString rst = rst_default(_aq_var_modo->currentText());
    m_rst_tx->setText(rst);
    m_rst_rx->setText(rst);
}

void AggiungiQsoDialog::stato_satellite(const QString& testo, const char* colore)
{
    m_sat_stato->setText(testo);
    m_sat_stato->setStyleSheet(
        foglio_etichetta(tema_scuro(), colore ? uguale(colore) : kGrigio, 9));
}

void AggiungiQsoDialog::_verifica_satellite()
{
    const QString digitato = m_sat->text().trimmed();
    if (digitato.isEmpty()) {
        stato_satellite(QString(), nullptr);
        return;
    }
    // A recognised spelling is replaced by its canonical name; any other text goes on in upper
    // case and may still be found by the band lookup.
    const std::optional<QString> canonico = _normalizza_nome_satellite(digitato);
    const QString nome = canonico ? *canonico : digitato.toUpper();
    // Rewriting moves the cursor to the end, so it is done only when the text differs. setText
    // does not emit textEdited, so the check does not call itself again.
    if (canonico && *canonico != m_sat->text())
        m_sat->setText(*canonico);

    const QString banda = _banda_da_satellite(nome);
    if (banda.isEmpty()) {
        stato_satellite(T("addqso_sat_sconosciuto"), kArancio);
        return;
    }
    stato_satellite(QStringLiteral("✓ %1 riconosciuto (%2)").arg(nome, banda), kVerdeOk);
    // Emits toggled, which opens the panel. Nothing here unticks the box, so clearing the name
    // leaves the panel open.
    if (!m_sat_modalita->isChecked())
        m_sat_modalita->setChecked(true);
    // A satellite kept from the last contact keeps the band and frequency chosen for it.
    if (nome.toUpper() != m_ultimi.sat.toUpper()) {
        // A pick made from code does not run _su_cambio_banda, so the frequency is set here as
        // well.
        _aq_var_banda->setCurrentText(banda);
        const QString f = _freq_da_banda(banda);
        if (!f.isEmpty())
            _aq_freq->setText(f);
    }
}

void AggiungiQsoDialog::_mostra_pannello_sat(bool mostra)
{
    m_pannello_sat->setVisible(mostra);
    // The window has a fixed size, so it must change together with the panel: 780 high with it,
    // 620 without.
    setFixedSize(420, mostra ? 780 : 620);
}

void AggiungiQsoDialog::_leggi_da_radio()
{
    RadioBackend* radio = m_app->_omnirig;
    if (!radio || !radio->disponibile()) {
        prompts().warning(this, T("dxc_omnirig_no"), T("dxc_omnirig_assente"));
        return;
    }
    struct Lettura {
        std::optional<Hz> hz;
        std::optional<QString> modo;
        QString diagnostica;
    };
    // The first function touches only the backend and returns all it learned in a Lettura; widgets
    // and message boxes belong to the second. Keep that split when adding a value to read.
    esegui_radio(
        *radio, this,
        [](RadioBackend& r) {
            Lettura l;
            // No value and a value of zero or less both count as a failed reading. The mode is
            // asked for only after a good frequency, the diagnostic text only after a bad one.
            l.hz = r.get_freq();
            if (!l.hz || *l.hz <= 0) {
                try {
                    l.diagnostica = r.diagnostica();
                } catch (...) {
                    // A diagnostic that fails leaves the box without one.
                }
            } else {
                l.modo = r.get_modo();
            }
            return l;
        },
        [this](const Lettura& l) {
            if (!l.hz || *l.hz <= 0) {
                prompts().warning(this, T("dxc_omnirig_no"),
                                  T("aq_radio_no_lettura") + QStringLiteral("\n\n---\n") + l.diagnostica);
                return;
            }
            // Set without the handlers: the reports stay, the band's default does not replace
            // the frequency just read.
            _aq_freq->setText(testo_mhz(*l.hz));
            // Hz to MHz for the band lookup: 14074000 becomes 14.074. A frequency outside the
            // known bands gives empty text and leaves the band box alone.
            const QString banda = _banda_da_freq(static_cast<double>(*l.hz) / 1e6);
            if (!banda.isEmpty())
                _aq_var_banda->setCurrentText(banda);
            if (l.modo && !l.modo->isEmpty()) {
                // The rig's mode is translated with the help of the frequency, and a result not in
                // MODI leaves the present choice.
                const QString m = modo_da_radio(*l.modo, *l.hz);
                if (MODI.contains(m))
                    _aq_var_modo->setCurrentText(m);
            }
        });
}

QString AggiungiQsoDialog::errore_voci() const
{
    // The first failing check gives the message, so the order sets what the operator is told
    // first. Entries are trimmed and upper-cased as in inserisci, so the checked text is the
    // stored one.
    if (!nominativo_valido(_aq_call->text().trimmed().toUpper()))
        return T("addqso_err_call");
    if (_aq_var_banda->currentText().trimmed().isEmpty())
        return T("addqso_err_banda");
    if (!data_valida(m_data->text().trimmed()))
        return errore_data();
    if (!ora_valida(m_ora->text().trimmed()))
        return errore_ora();
    if (QString e = errore_frequenza(T("addqso_freq"), _aq_freq->text().trimmed()); !e.isEmpty())
        return e;
    // The panel's values are stored with any satellite name, shown or not.
    if (!m_sat->text().trimmed().isEmpty())
        if (QString e = errore_frequenza(kEtichettaFreqRx, m_freq_rx->text().trimmed()); !e.isEmpty())
            return e;
    // The locator is optional: empty passes, anything else must be valid.
    const QString loc = m_locator->text().trimmed().toUpper();
    if (!loc.isEmpty() && !locator_valido(loc))
        return errore_locator();
    return {};
}

void AggiungiQsoDialog::avvisa(const QString& testo)
{
    prompts().warning(this, T("attenzione"), testo);
}

void AggiungiQsoDialog::inserisci()
{
    // Every check comes first: a refused contact touches neither the log nor the dialog.
    if (const QString e = errore_voci(); !e.isEmpty()) {
        avvisa(e);
        return;
    }
    const QString call = _aq_call->text().trimmed().toUpper();
    const QString banda = _aq_var_banda->currentText().trimmed();
    const QString freq = _aq_freq->text().trimmed();
    const QString modo = _aq_var_modo->currentText().trimmed().toUpper();
    const QString sat = m_sat->text().trimmed().toUpper();
    const QString sat_mode = m_sat_mode->currentText().trimmed().toUpper();
    const QString band_rx = m_band_rx->currentText().trimmed();
    const QString freq_rx = m_freq_rx->text().trimmed();

    // Fields in the order the ADIF writer emits them.
    const QsoPtr q = make_qso();
    // Leaves a field out of the record altogether when its entry is empty.
    const auto se_presente = [&](QStringView campo, const QString& valore) {
        if (!valore.isEmpty())
            q->set(campo, valore);
    };
    q->set(u"call", call);
    q->set(u"qso_date", m_data->text().trimmed());
    q->set(u"time_on", m_ora->text().trimmed());
    q->set(u"band", banda);
    se_presente(u"freq", freq);
    q->set(u"mode", modo);
    // The name alone decides, not the panel's check box. With a downlink band chosen but no name,
    // none of these five fields is written.
    if (!sat.isEmpty()) {
        q->set(u"sat_name", sat);
        q->set(u"prop_mode", u"SAT");
        se_presente(u"sat_mode", sat_mode);
        se_presente(u"band_rx", band_rx);
        se_presente(u"freq_rx", freq_rx);
    }
    se_presente(u"gridsquare", m_locator->text().trimmed().toUpper());
    const QString paese = _aq_country->text().trimmed();
    if (!paese.isEmpty()) {
        q->set(u"country", paese);
        // Code and continent only when the country is the one the callsign gives.
        const std::optional<EntitaDxcc> e = dxcc_da_nominativo(call);
        // An exact comparison: a country the operator changed is stored by itself, without a code
        // or continent that could contradict it.
        if (e && e->paese == paese) {
            q->set(u"dxcc", e->codice);
            q->set(u"cont", e->continente);
        }
    }
    q->set(u"rst_sent", m_rst_tx->text().trimmed());
    q->set(u"rst_rcvd", m_rst_rx->text().trimmed());
    // Read from the main window at each insert, so a change of station or locator there applies
    // from the next contact on.
    const QString stazione = m_app->entry_owner->text().trimmed().toUpper();
    if (!stazione.isEmpty()) {
        q->set(u"station_callsign", stazione);
        q->set(u"operator", stazione);
    }
    se_presente(u"my_gridsquare", estrai_locator_da_testo(m_app->entry_details->text()));

    // The filter stays in force: the new contact joins the view at its end.
    m_app->qsos_caricati.append(q);
    m_app->_log_modificato = true;
    if (!m_app->qsos_filtrati.isEmpty())
        m_app->qsos_filtrati.append(q);
    m_app->_aggiorna_tree();

    // Positional, in the member order of UltimiAggiungiQso. All seven are strings, so a swapped
    // pair would still compile. Keeping the satellite here is also what lets the next contact on
    // it retain its band and frequency.
    m_ultimi = {banda, freq, modo, sat, sat_mode, band_rx, freq_rx};

    // Only what belongs to the station worked is cleared; band, frequency, mode, reports and
    // satellite stay for the next contact.
    _aq_call->clear();
    _aq_country->clear();
    m_locator->clear();
    m_paese_auto = true;
    // The next contact starts from the current time, not from one typed for this one.
    m_live->setChecked(true);
    // Needed because setChecked does not emit clicked, so the box's own handler does not refresh
    // the time.
    _tick();
    ++m_inseriti;
    m_contatore->setText(T("addqso_inseriti", {{"n", m_inseriti}}));
    _aq_call->setFocus();
}

} // namespace ludrano
