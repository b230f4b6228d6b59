/*
 * Polls a rig for the frequency and mode of both VFOs and shows them until the window closes. The
 * constructor builds the labels and calls _poll, which hands the reading to esegui_radio and has
 * the answer passed to mostra. That method fills the labels, gives a reading with a frequency to
 * the su_lettura callback and starts the single-shot timer that leads back to _poll. Two flags
 * steer the cycle: m_in_attesa holds back a second request while one is pending, and m_chiusa
 * makes late answers and timer calls do nothing.
 */
#include "gui/dialogs/display_radio.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"
#include "utils/bandplan.h"
#include "radio/radio_su_thread.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

namespace {

const QString kFreqIgnota = QStringLiteral("—.————");

// The lighter of the window's navy and its boxes' in each appearance: a text readable on it
// is readable on both.
const Coppia kFondoDisplay{"#12233B", "#0A1A2E"};

// The colour is the same in both appearances; kFondoDisplay goes along as the background, so one
// sheet serves labels on the window and in the boxes.
QString foglio(const char* colore, int pt, bool grassetto = false)
{
    return foglio_etichetta(tema_scuro(), uguale(colore), pt, grassetto, nullptr, &kFondoDisplay);
}

} // namespace

DisplayRadioWindow::DisplayRadioWindow(QWidget* parent, RadioBackend* radio,
                                       std::function<void(const LetturaRadio&)> su_lettura, std::function<void()> logga,
                                       int poll_ms)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_radio(radio), m_su_lettura(std::move(su_lettura)),
      m_logga(std::move(logga)), m_poll_ms(poll_ms)
{
    // The window frees itself on close, so it must be created with new and callers must not keep a
    // bare pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("display_radio"));
    setWindowTitle(T("rdisp_titolo"));
    esc_chiude(this);
    setFixedSize(440, 250);
    const bool dark = tema_scuro();
    setStyleSheet(QStringLiteral("QWidget#display_radio{background:%1;}").arg(dark ? "#0D0D0D" : "#12233B"));
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 12, 0, 12);
    lay->setSpacing(0);
    auto* alto = new QHBoxLayout;
    alto->setContentsMargins(16, 0, 16, 0);
    m_punto = new QLabel(QStringLiteral("●"), this);
    m_punto->setObjectName(QStringLiteral("rdisp_punto"));
    m_stato = new QLabel(T("rdisp_attesa"), this);
    m_stato->setObjectName(QStringLiteral("rdisp_stato"));
    alto->addWidget(m_punto);
    alto->addWidget(m_stato);
    alto->addStretch(1);
    lay->addLayout(alto);
    mostra_stato(T("rdisp_attesa"), "#64748B");

    auto* vfo = new QHBoxLayout;
    vfo->setContentsMargins(12, 8, 12, 0);
    vfo->setSpacing(4);
    auto* box_a = new QFrame(this);
    auto* box_b = new QFrame(this);
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame selector would
    // also give the labels inside a background and rounded corners.
    for (QFrame* f : {box_a, box_b}) {
        f->setObjectName(QStringLiteral("rdisp_box"));
        f->setStyleSheet(QStringLiteral("QFrame#rdisp_box{background:%1;border-radius:8px;}")
                             .arg(dark ? "#0A1A2E" : "#0E2038"));
        vfo->addWidget(f, 1);
    }
    m_a = crea_vfo(box_a, "a", T("rdisp_vfoa"), "#4ADE80");
    m_b = crea_vfo(box_b, "b", T("rdisp_vfob"), "#F472B6");
    lay->addLayout(vfo);

    auto* riga = new QHBoxLayout;
    riga->setContentsMargins(16, 12, 16, 0);
    auto* logga_btn = new QPushButton(T("rdisp_logga"), this);
    logga_btn->setObjectName(QStringLiteral("rdisp_logga"));
    logga_btn->setFixedHeight(34);
    logga_btn->setStyleSheet(foglio_pulsante(dark, uguale("#276749"), uguale("#2F855A"), uguale("white"), 13, 4, true));
    // The callback may be empty, and calling an empty std::function throws.
    connect(logga_btn, &QPushButton::clicked, this, [this] {
        if (m_logga)
            m_logga();
    });
    riga->addWidget(logga_btn);
    lay->addLayout(riga);
    lay->addStretch(1);

    // Single-shot, because mostra starts it again after each answer: a slow rig delays the next
    // request instead of piling requests up.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DisplayRadioWindow::_poll);
    // The first reading is asked for at once. With a null radio this runs mostra before the
    // constructor returns, so the labels must already exist here.
    _poll();
}

// Fills one box and returns its three changing labels; nome ends their object names, so "a" gives
// rdisp_freq_a, rdisp_modo_a and rdisp_banda_a.
DisplayRadioWindow::Vfo DisplayRadioWindow::crea_vfo(QWidget* box, const char* nome, const QString& didascalia,
                                                     const char* colore)
{
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(2);
    auto* cap = new QLabel(didascalia, box);
    cap->setStyleSheet(foglio("#64748B", 11, true));
    l->addWidget(cap);
    Vfo v;
    v.freq = new QLabel(kFreqIgnota, box);
    v.freq->setObjectName(QStringLiteral("rdisp_freq_") + QLatin1String(nome));
    v.freq->setStyleSheet(foglio(colore, 24, true));
    l->addWidget(v.freq);
    auto* mb = new QHBoxLayout;
    mb->setSpacing(8);
    v.modo = new QLabel(QStringLiteral("—"), box);
    v.modo->setObjectName(QStringLiteral("rdisp_modo_") + QLatin1String(nome));
    v.modo->setStyleSheet(foglio("#60A5FA", 14, true));
    v.banda = new QLabel(QStringLiteral("—"), box);
    v.banda->setObjectName(QStringLiteral("rdisp_banda_") + QLatin1String(nome));
    v.banda->setStyleSheet(foglio("#FBBF24", 14, true));
    mb->addWidget(v.modo);
    mb->addWidget(v.banda);
    mb->addStretch(1);
    l->addLayout(mb);
    return v;
}

void DisplayRadioWindow::mostra_stato(const QString& testo, const char* colore)
{
    m_punto->setStyleSheet(foglio(colore, 14));
    m_stato->setText(testo);
    m_stato->setStyleSheet(foglio(colore, 11));
}

void DisplayRadioWindow::_poll()
{
    if (m_chiusa || m_in_attesa)
        return;
    // Without a backend an empty reading takes the same path, so the window shows the no-radio
    // state and the timer keeps running.
    if (!m_radio) {
        mostra({});
        return;
    }
    m_in_attesa = true;
    // The first function captures nothing and works only on the backend it is given; widgets and
    // members are touched only in the second.
    esegui_radio(
        *m_radio, this, [](RadioBackend& r) { return Lettura{r.get_freq_ab(), r.get_modo_ab()}; },
        [this](const Lettura& l) { mostra(l); });
}

void DisplayRadioWindow::mostra(const Lettura& lettura)
{
    // Cleared before the closed check, so the flag never outlives its answer.
    m_in_attesa = false;
    if (m_chiusa)
        return;
    const auto& [hz, modi] = lettura;
    // One VFO with a frequency is enough to count as connected. The optionals are tested for
    // presence, not for a value other than zero.
    if (hz.first || hz.second) {
        const auto mostra_vfo = [](Vfo& v, std::optional<Hz> f, const std::optional<QString>& modo) {
            // The band lookup takes MHz: 14074000 Hz becomes 14.074.
            const QString banda = f ? _banda_da_freq(static_cast<double>(*f) / 1e6) : QString();
            v.freq->setText(f ? mhz_fisso(*f) : kFreqIgnota);
            v.banda->setText(banda.isEmpty() ? QStringLiteral("—") : banda);
            v.modo->setText(modo && !modo->isEmpty() ? *modo : QStringLiteral("—"));
            return banda;
        };
        LetturaRadio l;
        l.hz = hz.first;
        l.modo = modi.first;
        // Only VFO A's band goes into the reading; the one returned for VFO B is just displayed.
        l.banda = mostra_vfo(m_a, hz.first, modi.first);
        l.hz_b = hz.second;
        l.modo_b = modi.second;
        mostra_vfo(m_b, hz.second, modi.second);
        mostra_stato(T("rdisp_connesso"), "#4ADE80");
        if (m_su_lettura)
            m_su_lettura(l);
    } else {
        // Only the status line changes here: the VFO labels keep the last values read.
        mostra_stato(T("rdisp_no_radio"), "#E53E3E");
    }
    // Started after a failed reading too, so a rig that comes back is picked up by a later poll.
    m_timer.start(m_poll_ms);
}

void DisplayRadioWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    in_primo_piano(this);
}

void DisplayRadioWindow::closeEvent(QCloseEvent* e)
{
    // Deletion on close is deferred, so an answer can still arrive in between; the flag makes
    // mostra drop it without restarting the timer stopped here.
    m_chiusa = true;
    m_timer.stop();
    QWidget::closeEvent(e);
}

} // namespace ludrano
