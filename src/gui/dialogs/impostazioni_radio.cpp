/*
 * Edits the radio settings of the active profile and gives the operator tools to try them. The
 * constructor fills the fields from the stored profile; testing, starting and saving first copy
 * the typed paths into the application's live OmniRig control, and only saving writes the profile.
 * The test runs on a pool thread with a control of its own and reports back through a queued call,
 * while the split monitor polls the live control from a timer on the UI thread. A small helper
 * keeps wrapping labels tall enough for their text in both windows.
 */
#include "gui/dialogs/impostazioni_radio.h"

#include "config.h"
#include "core/profili_file.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"
#include "radio/omnirig.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QResizeEvent>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

const QString kPortaPredefinita = QStringLiteral("COM11");

// Only a missing frequency becomes "n/d"; a reading of zero is printed as 0.
QString freq_o_nd(std::optional<std::int64_t> hz)
{
    return hz ? QString::number(*hz) : QStringLiteral("n/d");
}

// The style sheet is set before the width is measured, because its font and padding enter the size
// hint. A larghezza of 0 therefore means "as wide as the text needs".
QPushButton* bottone(QWidget* parent, const QString& testo, const char* nome, const char* faccia, const char* hover,
                     int larghezza, int altezza = 28)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setStyleSheet(foglio_pulsante(tema_scuro(), uguale(faccia), uguale(hover), uguale("white"), 11));
    // Never narrower than its text, however narrow the window is made: wider where the text
    // needs it, as in another language or font.
    b->setMinimumWidth(std::max(larghezza, b->sizeHint().width()));
    b->setFixedHeight(altezza);
    return b;
}

// A wrapping label of a window keeps the height its lines need at the width it really has
// (the window's inner width, or its own maximum when that is narrower: the layout would ask
// at the window's width and give it too few lines), and the window grows when its layout then
// needs more height than it has. The same holds when the window is later made narrower and
// the label takes more lines: the label's height follows every change of the window's width.
class AltezzaPerTesto : public QObject {
public:
    // The label is the parent, so the helper is destroyed with it. The window is held through a
    // QPointer because it is not the owner and may go first.
    AltezzaPerTesto(QWidget* finestra, QLabel* l) : QObject(l), m_finestra(finestra), m_l(l)
    {
        finestra->installEventFilter(this);
    }
    void applica()
    {
        // Activating the layout or resizing the window below can send a Resize event back through
        // eventFilter(). The flag stops that nested call from measuring again with half-updated
        // heights.
        if (m_dentro || !m_finestra || !m_finestra->layout())
            return;
        m_dentro = true;
        // Applies the pending style sheet now; otherwise the height could be measured with the old
        // font.
        m_l->ensurePolished();
        const QMargins m = m_finestra->layout()->contentsMargins();
        // In the settings window, 560 wide with margins of 20, the inner width is 520 but the
        // status label's maximum is 500, so 500 is measured. In the monitor, 360 wide with margins
        // of 16, the label has no maximum of its own and 328 is used.
        const int larghezza = std::min(m_l->maximumWidth(), m_finestra->width() - m.left() - m.right());
        // An empty text gives the height back to the layout instead of keeping the room of the
        // previous message.
        m_l->setMinimumHeight(m_l->text().isEmpty() ? 0 : m_l->heightForWidth(larghezza));
        // Makes the layout take in the new minimum height before it is asked how much it needs.
        m_finestra->layout()->activate();
        const int serve = m_finestra->layout()->totalHeightForWidth(m_finestra->width());
        // The window only grows here. A shorter text later does not shrink it, so a size chosen by
        // the operator is kept when it is large enough.
        if (serve > m_finestra->height())
            m_finestra->resize(m_finestra->width(), serve);
        m_dentro = false;
    }

protected:
    // Reacts to width changes alone, since the number of lines depends on the width and applica()
    // itself changes the height. Returning false lets the window handle its event as usual.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_finestra && e->type() == QEvent::Resize) {
            const auto* r = static_cast<QResizeEvent*>(e);
            if (r->size().width() != r->oldSize().width())
                applica();
        }
        return false;
    }

private:
    QPointer<QWidget> m_finestra;
    QLabel* m_l;
    bool m_dentro = false;
};

// After a wrapping label of a window got its text.
void altezza_per_testo(QWidget* finestra, QLabel* l)
{
    auto* a = l->findChild<AltezzaPerTesto*>(QString(), Qt::FindDirectChildrenOnly);
    if (!a)
        a = new AltezzaPerTesto(finestra, l);
    // Run at once as well, because a new text can need another height without any resize of the
    // window.
    a->applica();
}

} // namespace

// --- split monitor -------------------------------------------------------------------------------

MonitorSplit::MonitorSplit(QWidget* parent, OmniRigControl* omni, int periodo_ms)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_omni(omni), m_periodo_ms(periodo_ms)
{
    setObjectName(QStringLiteral("monitor_split"));
    // Closing destroys the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Monitor Split"));
    esc_chiude(this);
    resize(360, 200);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 12, 16, 12);
    auto* istruzioni =
        new QLabel(QStringLiteral("Attiva/disattiva lo SPLIT dalla radio\ne guarda quale valore cambia:"), this);
    istruzioni->setStyleSheet(QStringLiteral("QLabel{font-size:12pt;}"));
    lay->addWidget(istruzioni);
    valore = new QLabel(QStringLiteral("—"), this);
    valore->setObjectName(QStringLiteral("valore"));
    valore->setTextFormat(Qt::PlainText);
    valore->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    valore->setWordWrap(true); // an error line wraps instead of widening the monitor
    valore->setStyleSheet(
        QStringLiteral("QLabel{font-family:Consolas,monospace;font-size:15pt;font-weight:bold;color:%1;}")
            .arg(leggibile(QStringLiteral("#4ADE80"), tema_scuro())));
    lay->addWidget(valore, 1);
    // Single shot, re-armed at the end of _upd(): the next reading is scheduled only when the
    // current one has finished, so slow answers from the radio cannot pile up.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MonitorSplit::_upd);
    // Waits a moment so that the caller's show() has taken effect before the window is raised.
    // With this as context, the call is dropped if the monitor is destroyed first.
    QTimer::singleShot(200, this, [this] {
        raise();
        activateWindow();
    });
    // The first reading comes straight away and starts the timer chain. It needs valore and the
    // timer connection, so it stays at the end.
    _upd();
}

// Builds four lines. Split 32768 with A at 14200000 and B at 14205000 gives hex 0x8000 and Δ =
// 5000 Hz. The magnitude of a negative split is taken by unsigned negation, which is defined even
// for the lowest 64-bit value, where negating the signed number would overflow.
QString MonitorSplit::testo(std::int64_t split, std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    QStringList righe;
    // A negative value keeps its sign in front of the prefix: -1 is -0x1.
    const QString hex = (split < 0 ? QStringLiteral("-0x") : QStringLiteral("0x")) +
                        QString::number(split < 0 ? -static_cast<quint64>(split) : static_cast<quint64>(split), 16);
    righe << QStringLiteral(".Split = %1  (hex %2)").arg(split).arg(hex);
    righe << QStringLiteral("FreqA = ") + freq_o_nd(a);
    righe << QStringLiteral("FreqB = ") + freq_o_nd(b);
    // The difference is B minus A, so it is negative when B lies below A. With either frequency
    // missing the line stays but is empty, and the text keeps its four lines.
    righe << (a && b ? QStringLiteral("Δ = %1 Hz").arg(*b - *a) : QString());
    return righe.join(u'\n');
}

void MonitorSplit::_upd()
{
    // Nothing is read after closing, and the timer is not armed again.
    if (m_chiuso)
        return;
    // A null control is treated like an unreadable value: the error line is shown and polling goes
    // on, so the monitor recovers by itself once a reading succeeds.
    const std::optional<std::int64_t> split = m_omni ? m_omni->leggi_valore_split() : std::nullopt;
    if (!split) {
        valore->setText(QStringLiteral("Errore: valore .Split non leggibile (OmniRig non connesso?)"));
    } else {
        const auto [a, b] = m_omni->get_freq_ab();
        valore->setText(testo(*split, a, b));
    }
    altezza_per_testo(this, valore); // a long value wraps onto a further line
    // The period counts from the end of this reading, so the real interval is m_periodo_ms plus
    // the time the reading took.
    m_timer.start(m_periodo_ms);
}

void MonitorSplit::_close()
{
    close();
}

// The flag goes up before the timer stops, so an _upd() that still comes in before the deferred
// deletion returns at once.
void MonitorSplit::closeEvent(QCloseEvent* e)
{
    m_chiuso = true;
    m_timer.stop();
    QWidget::closeEvent(e);
}

// --- settings window -----------------------------------------------------------------------------

ImpostazioniRadioWindow::ImpostazioniRadioWindow(LudranoApp* app)
    : QWidget(app, Qt::Window), m_app(app)
{
    setObjectName(QStringLiteral("impostazioni_radio"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("radio_titolo"));
    esc_chiude(this);
    resize(560, 420);
    const bool dark = tema_scuro();

    // The active profile as stored; its radio keys hold no secret.
    json::Ordered profilo = json::Ordered::object();
    // Without an active profile, or when it is not found in the file, the object stays empty and
    // the fields fall back to the defaults passed below: OmniRig as source, automatic start on,
    // and an empty port and paths.
    if (app->profilo_attivo && !app->profilo_attivo->isEmpty())
        if (auto p = profilo_dal_file(app->profili_path, *app->profilo_attivo))
            profilo = *p;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 14, 20, 14);
    lay->setSpacing(6);
    auto* head = new QLabel(T("radio_head"), this);
    head->setStyleSheet(QStringLiteral("QLabel{font-size:15pt;font-weight:bold;}"));
    lay->addWidget(head);
    auto* sub = new QLabel(T("radio_sub"), this);
    sub->setWordWrap(true);
    sub->setMaximumWidth(500);
    sub->setStyleSheet(foglio_etichetta(dark, uguale("grey"), 11));
    lay->addWidget(sub);

    auto* sorgente = new QLabel(T("radio_sorgente_lbl"), this);
    sorgente->setStyleSheet(QStringLiteral("QLabel{font-size:12pt;font-weight:bold;}"));
    lay->addWidget(sorgente);
    auto* riga_sorgente = new QHBoxLayout;
    rb_omnirig = new QRadioButton(QStringLiteral("OmniRig"), this);
    rb_omnirig->setObjectName(QStringLiteral("rb_omnirig"));
    rb_sdrconsole = new QRadioButton(QStringLiteral("SDR Console"), this);
    rb_sdrconsole->setObjectName(QStringLiteral("rb_sdrconsole"));
    auto* gruppo = new QButtonGroup(this);
    gruppo->addButton(rb_omnirig);
    gruppo->addButton(rb_sdrconsole);
    // Any stored text other than "sdrconsole", an unknown one included, selects OmniRig, so one of
    // the two buttons is always checked.
    const bool sdr = testo_profilo(profilo, "radio_backend", QStringLiteral("omnirig")) == u"sdrconsole";
    (sdr ? rb_sdrconsole : rb_omnirig)->setChecked(true);
    riga_sorgente->addWidget(rb_omnirig);
    riga_sorgente->addWidget(rb_sdrconsole);
    riga_sorgente->addStretch(1);
    lay->addLayout(riga_sorgente);

    auto* riga_porta = new QHBoxLayout;
    riga_porta->addWidget(new QLabel(T("radio_sdr_porta"), this));
    entry_porta = new QLineEdit(this);
    entry_porta->setObjectName(QStringLiteral("entry_porta"));
    entry_porta->setFixedWidth(90);
    // The default port is only a hint here and the field itself may stay empty; _salva() puts in
    // the same constant then, so the hint and the saved value agree.
    entry_porta->setPlaceholderText(kPortaPredefinita);
    entry_porta->setText(testo_profilo(profilo, "sdr_porta"));
    riga_porta->addWidget(entry_porta);
    auto* nota = new QLabel(T("radio_sdr_nota"), this);
    nota->setStyleSheet(foglio_etichetta(dark, uguale("grey"), 9));
    riga_porta->addWidget(nota);
    riga_porta->addStretch(1);
    lay->addLayout(riga_porta);

    chk_avvio_auto = new QCheckBox(T("radio_avvio_auto"), this);
    chk_avvio_auto->setObjectName(QStringLiteral("chk_avvio_auto"));
    chk_avvio_auto->setStyleSheet(QStringLiteral("QCheckBox{font-size:12pt;}"));
    chk_avvio_auto->setChecked(flag_profilo(profilo, "omnirig_avvio_auto", true));
    lay->addWidget(chk_avvio_auto);

    // Builds one path row, made of caption, field and browse button, and returns the field for the
    // caller to keep. The key passed as chiave must be the one _salva() writes, or the saved path
    // would not come back the next time.
    const auto percorso = [&](const char* etichetta, const char* segnaposto, const char* chiave, const char* nome,
                              void (ImpostazioniRadioWindow::*sfoglia)()) {
        lay->addWidget(new QLabel(T(etichetta), this));
        auto* riga = new QHBoxLayout;
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setPlaceholderText(T(segnaposto));
        // The example path is read whole at the narrowest width too.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(e->placeholderText()) + 24);
        e->setText(testo_profilo(profilo, chiave));
        riga->addWidget(e, 1);
        auto* b = bottone(this, T("radio_sfoglia"), nome, "#4A5568", "#2D3748", 90);
        // Replaces the name bottone() has just set, which the field beside it already carries, so
        // that the two can be told apart by object name.
        b->setObjectName(QStringLiteral("sfoglia_") + QString::fromLatin1(nome));
        connect(b, &QPushButton::clicked, this, sfoglia);
        riga->addWidget(b);
        lay->addLayout(riga);
        return e;
    };
    entry_exe = percorso("radio_exe_lbl", "radio_exe_ph", "omnirig_exe_path", "entry_exe",
                         &ImpostazioniRadioWindow::_sfoglia_exe);
    entry_rigs = percorso("radio_rigs_lbl", "radio_rigs_ph", "omnirig_rigs_path", "entry_rigs",
                          &ImpostazioniRadioWindow::_sfoglia_rigs);

    lbl_stato = new QLabel(this);
    lbl_stato->setObjectName(QStringLiteral("lbl_stato"));
    lbl_stato->setTextFormat(Qt::PlainText);
    lbl_stato->setWordWrap(true);
    // This maximum also enters the height calculation of AltezzaPerTesto, which measures the text
    // at no more than this width.
    lbl_stato->setMaximumWidth(500);
    lbl_stato->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_stato->setStyleSheet(QStringLiteral("QLabel{font-size:11pt;}"));
    lay->addWidget(lbl_stato);
    lay->addStretch(1);

    auto* azioni = new QHBoxLayout;
    auto* test = bottone(this, T("radio_test"), "radio_test", "#4A5568", "#2D3748", 90);
    auto* monitor = bottone(this, QStringLiteral("📊 Monitor Split"), "radio_monitor", "#4A5568", "#2D3748", 120);
    auto* avvia = bottone(this, T("radio_avvia_ora"), "radio_avvia_ora", "#2B6CB0", "#3182CE", 0);
    avvia->setMinimumWidth(std::max(110, avvia->sizeHint().width()));
    connect(test, &QPushButton::clicked, this, &ImpostazioniRadioWindow::_test);
    connect(monitor, &QPushButton::clicked, this, &ImpostazioniRadioWindow::_monitor_split);
    connect(avvia, &QPushButton::clicked, this, &ImpostazioniRadioWindow::_avvia_ora);
    azioni->addWidget(test);
    azioni->addWidget(monitor);
    azioni->addWidget(avvia);
    azioni->addStretch(1);
    lay->addLayout(azioni);

    auto* fine = new QHBoxLayout;
    auto* salva = bottone(this, T("radio_salva"), "radio_salva", "#276749", "#2F855A", 0, 38);
    auto* annulla = bottone(this, T("radio_annulla"), "radio_annulla", "#718096", "#4A5568", 0, 38);
    connect(salva, &QPushButton::clicked, this, &ImpostazioniRadioWindow::_salva);
    connect(annulla, &QPushButton::clicked, this, &QWidget::close);
    // Equal stretch factors let the two buttons share the full width of the window.
    fine->addWidget(salva, 1);
    fine->addWidget(annulla, 1);
    lay->addLayout(fine);
}

void ImpostazioniRadioWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    in_primo_piano(this);
}

// The text and the style are both set before the height is worked out, since either can change the
// number of lines. The colour's Latin-1 bytes live only until the end of the statement that uses
// them, so no pointer to them may be kept.
void ImpostazioniRadioWindow::mostra_stato(const QString& testo, const QString& colore)
{
    lbl_stato->setText(testo);
    // Every status colour, the passing "testing" grey included, is made readable on the window.
    lbl_stato->setStyleSheet(foglio_etichetta(tema_scuro(), uguale(colore.toLatin1().constData()), 11));
    // A window grows to hold a longer text, so its last line never hides under the buttons.
    altezza_per_testo(this, lbl_stato);
}

void ImpostazioniRadioWindow::_sfoglia_exe()
{
    const QString p = prompts().open_file(this, T("radio_sfoglia_exe"),
                                          QStringLiteral("OmniRig.exe (*.exe);;Tutti i file (*.*)"));
    // A cancelled dialog returns an empty path, and the field then keeps what it had.
    if (!p.isEmpty())
        entry_exe->setText(p);
}

void ImpostazioniRadioWindow::_sfoglia_rigs()
{
    const QString p = prompts().choose_folder(this, T("radio_sfoglia_rigs"));
    if (!p.isEmpty())
        entry_rigs->setText(p);
}

// Copies the fields into the live control, not into the profile. Testing, starting and saving all
// begin with it, so each works with what the operator sees in the window, saved or not.
void ImpostazioniRadioWindow::_applica_percorsi()
{
    m_app->_omnirig_reale->exe_path = entry_exe->text().trimmed();
    m_app->_omnirig_reale->rigs_path = entry_rigs->text().trimmed();
}

void ImpostazioniRadioWindow::_test()
{
    _applica_percorsi();
    // The diagnostics search folders, run system tools and talk to the server: they run on a
    // worker, through a backend of their own, and the answer comes back as a queued call.
    OmniRigControl* omni = m_app->_omnirig_reale;
    // Taken after the paths are applied, so the copy comes from a control that already holds what
    // was typed.
    std::shared_ptr<OmniRigControl> prova = omni->copia_per_thread();
    // Numbers the runs so that only the latest may write the status. If the button is pressed
    // twice, the first answer carries 1, finds m_test_giro at 2 and is dropped.
    const unsigned giro = ++m_test_giro;
    mostra_stato(T("radio_test_in_corso"), QStringLiteral("grey"));
    // The worker owns the test control and only carries the guarded pointers; they are looked at
    // later, on the UI thread, where the window and the application live. The lambda is mutable
    // because it resets its control and moves the pointers on.
    QThreadPool::globalInstance()->start([prova = std::move(prova), io = QPointer<ImpostazioniRadioWindow>(this),
                                          app = QPointer<LudranoApp>(m_app), omni, giro]() mutable {
        QString errore;
        const std::optional<QString> ini = prova->diagnostica_ini(&errore);
        // The split diagnosis runs only when the first one succeeded; otherwise errore is what
        // gets shown.
        const QString split = ini ? prova->diagnostica_split() : QString();
        // Has to be read before the reset below, which ends the control that knows it.
        const bool avviato = prova->avviato_da_noi();
        prova.reset(); // its automation objects end on the thread that made them
        // Posted to qApp and not to this window, so the call still arrives, and the start of
        // OmniRig is still noted, when the window was closed during the test.
        QMetaObject::invokeMethod(
            qApp,
            [io = std::move(io), app = std::move(app), omni, giro, ini, errore, split, avviato] {
                // A start of OmniRig by the test is this program's, for closing to end it.
                if (avviato && app && app->_omnirig_reale == omni)
                    omni->_avviato_da_noi = true;
                // Comes after the start has been noted: a closed window or a newer test cancels
                // only the display, not the record of who started the program.
                if (!io || giro != io->m_test_giro)
                    return;
                if (!ini)
                    io->mostra_stato(QStringLiteral("Errore: ") + errore, QStringLiteral("#E53E3E"));
                else
                    io->mostra_stato(*ini + QStringLiteral("\n\n── SPLIT ──\n") + split,
                                     tema_scuro() ? QStringLiteral("#90CDF4") : QStringLiteral("#1A365D"));
            },
            Qt::QueuedConnection);
    });
}

// Unlike the test, this works on the live control itself and in the UI thread, so the outcome can
// be shown as soon as the call returns.
void ImpostazioniRadioWindow::_avvia_ora()
{
    _applica_percorsi();
    if (m_app->_omnirig_reale->_avvia_omnirig_exe())
        mostra_stato(T("radio_avviato"), QStringLiteral("#38A169"));
    else
        mostra_stato(T("radio_non_trovato"), QStringLiteral("#E53E3E"));
}

// Brings the live control up to date first, then switches the backend, then writes the profile,
// and closes in either case. The switch thus finds the new paths and the start flag already in
// place.
void ImpostazioniRadioWindow::_salva()
{
    _applica_percorsi();
    OmniRigControl* omni = m_app->_omnirig_reale;
    omni->avvio_auto = chk_avvio_auto->isChecked();
    const QString backend = rb_sdrconsole->isChecked() ? QStringLiteral("sdrconsole") : QStringLiteral("omnirig");
    QString porta = entry_porta->text().trimmed();
    // A blank port becomes COM11, in the running backend and in the profile alike, and also when
    // OmniRig is the chosen source.
    if (porta.isEmpty())
        porta = kPortaPredefinita;
    m_app->_imposta_backend_radio(backend, porta);
    // Holds just the five radio keys of this window, under the names the constructor reads; a
    // renamed key must change in both places. The strings are stored as UTF-8, which toStdString()
    // produces.
    json::Ordered chiavi = json::Ordered::object();
    chiavi["omnirig_avvio_auto"] = omni->avvio_auto;
    chiavi["omnirig_exe_path"] = omni->exe_path.toStdString();
    chiavi["omnirig_rigs_path"] = omni->rigs_path.toStdString();
    chiavi["radio_backend"] = backend.toStdString();
    chiavi["sdr_porta"] = porta.toStdString();
    // Through the one profiles writer, which keeps the credentials in their store; a failed
    // write is said, and the choice stays in force for this run.
    const LudranoApp::EsitoProfilo e = m_app->_scrivi_chiavi_profilo_attivo(chiavi);
    if (!e.errore.isEmpty())
        prompts().error(this, QStringLiteral("Errore"), QStringLiteral("Impossibile salvare profili:\n") + e.errore);
    close();
}

// Returns null, with the reason in the status line, when OmniRig is not available. Otherwise the
// monitor is a child of this window and is destroyed with it, or earlier when closed on its own,
// so the returned pointer must not be kept beyond either. Each call opens a further monitor.
MonitorSplit* ImpostazioniRadioWindow::_monitor_split()
{
    if (!m_app->_omnirig_reale->disponibile()) {
        mostra_stato(QStringLiteral("OmniRig non disponibile."), QStringLiteral("#E53E3E"));
        return nullptr;
    }
    auto* m = new MonitorSplit(this, m_app->_omnirig_reale, periodo_monitor_ms);
    m->show();
    return m;
}

} // namespace ludrano
