// Start-up (icon, splash, showing the window), the help entries and closing.

#include "gui/main_window.h"

#include "config.h"
#include "core/avvio.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/dialogs/dottore_sat.h"
#include "gui/prompts.h"
#include "gui/scrittura_lavoratore.h"
#include "radio/omnirig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ludrano {

namespace {

const char kIndirizzoManuale[] = "https://www.qx0vek.net/adif-vek/manuale";

QStringList cartelle_programma()
{
    return avvio::cartelle_ricerca({QCoreApplication::applicationDirPath(), QDir::currentPath()});
}

QSize dimensione_schermo()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1920, 1080);
}

QLabel* etichetta(QWidget* parent, const QString& text, int size, const char* colour, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSize(size);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(QLatin1String(colour)));
    return l;
}

// Steps the window's opacity by delta every step_ms until it reaches the target, then
// runs done.
void dissolvi(QWidget* w, double delta, int step_ms, std::function<void()> done)
{
    auto* timer = new QTimer(w);
    timer->setInterval(step_ms);
    QObject::connect(timer, &QTimer::timeout, w, [w, timer, delta, done] {
        const double next = std::clamp(w->windowOpacity() + delta, 0.0, 1.0);
        w->setWindowOpacity(next);
        if ((delta > 0 && next >= 1.0) || (delta < 0 && next <= 0.0)) {
            timer->stop();
            timer->deleteLater();
            if (done)
                done();
        }
    });
    timer->start();
}

} // namespace

void LudranoApp::_imposta_icona()
{
    const auto ico = avvio::trova_icona(cartelle_programma());
    if (!ico)
        return;
    setWindowIcon(QIcon(*ico));
    const QString path = *ico;
    QTimer::singleShot(tempi.riapplica_icona_ms, this, [this, path] { _riapplica_icona(path); });
    _ico_path = path;
}

void LudranoApp::_riapplica_icona(const QString& ico)
{
    setWindowIcon(QIcon(ico));
}

QWidget* LudranoApp::_mostra_splash()
{
    auto* splash = new QWidget(this, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash->setObjectName(QStringLiteral("splash"));
    splash->setStyleSheet(QStringLiteral("background:#0f1c2e;"));
    const QSize schermo = dimensione_schermo();

    bool con_immagine = false;
    if (const auto path = avvio::trova_immagine_splash(cartelle_programma())) {
        const QPixmap img(*path);
        if (!img.isNull()) {
            const QRect g = avvio::geometria_splash(schermo, img.size());
            splash->setGeometry(g);
            auto* l = new QLabel(splash);
            l->setPixmap(img.scaled(g.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            l->setGeometry(0, 0, g.width(), g.height());
            con_immagine = true;
        }
    }
    if (!con_immagine) {
        splash->setGeometry(avvio::geometria_banner(schermo));
        auto* frame = new QFrame(splash);
        frame->setGeometry(0, 0, 420, 260);
        frame->setStyleSheet(QStringLiteral("QFrame{background:#0f1c2e;border:1px solid #2B6CB0;}"));
        auto* lay = new QVBoxLayout(frame);
        lay->setSpacing(0);
        lay->addSpacing(36);
        lay->addWidget(etichetta(frame, QStringLiteral("📻"), 52, "#90CDF4"));
        lay->addSpacing(6);
        lay->addWidget(etichetta(frame, QStringLiteral("ADIF VEK 2.5"), 24, "#90CDF4", true));
        lay->addSpacing(2);
        lay->addWidget(etichetta(frame, T("dv_app_sottotit"), 12, "#63B3ED"));
        lay->addSpacing(18);
        lay->addWidget(etichetta(frame, T("dv_caricamento"), 11, "#4A6FA5"));
        lay->addStretch(1);
    }
    splash->show();
    splash->setWindowOpacity(0.0);
    splash->setWindowOpacity(0.08);
    _splash_start.start();
    dissolvi(splash, 0.08, tempi.passo_dissolvenza_ms, nullptr);
    return splash;
}

void LudranoApp::_chiudi_splash(QWidget* splash)
{
    if (!splash) {
        QTimer::singleShot(0, this, [this] { _mostra_finestra_principale(nullptr); });
        return;
    }
    const qint64 trascorsi = _splash_start.isValid() ? _splash_start.elapsed() : 0;
    const int attesa = avvio::attesa_prima_dissolvenza(trascorsi, tempi.splash_minimo_ms);
    QPointer<QWidget> s(splash);
    QTimer::singleShot(attesa, this, [this, s] {
        if (!s) {
            _mostra_finestra_principale(nullptr);
            return;
        }
        s->setWindowOpacity(1.0);
        dissolvi(s, -0.08, tempi.passo_dissolvenza_ms, [this, s] { _mostra_finestra_principale(s); });
    });
}

void LudranoApp::_mostra_finestra_principale(QWidget* splash)
{
    if (splash)
        splash->deleteLater();
    show();
    setWindowState(windowState() | Qt::WindowMaximized);
    raise();
    activateWindow();
    if (_ico_path) {
        const QString ico = *_ico_path;
        QTimer::singleShot(tempi.riapplica_icona_dopo_mostra_ms, this, [this, ico] { _riapplica_icona(ico); });
    }
    if (tempi.profilo_all_avvio)
        QTimer::singleShot(tempi.controllo_primo_avvio_ms, this, [this] { _controlla_primo_avvio(); });
}

bool LudranoApp::_conferma_modifiche_non_salvate(const char* titolo, const char* testo)
{
    if (!_log_modificato || qsos_caricati.isEmpty())
        return true;
    const auto risposta = prompts().ask_yes_no_cancel(this, T(titolo), T(testo));
    if (!risposta)
        return false;
    if (!*risposta)
        return true;
    try {
        // The question promised the log's changes: the whole log, whatever the view shows.
        salva_log_intero();
    } catch (const std::exception&) {
        return prompts().ask_yes_no(this, T(titolo), T("chiudi_salva_fallito"));
    }
    // Still modified: a question or dialog of the save was declined, or its write failed.
    return !_log_modificato;
}

void LudranoApp::_chiudi_app()
{
    close();
}

void LudranoApp::closeEvent(QCloseEvent* e)
{
    // A write on a worker the operator confirmed lands, and its outcome is told, before the
    // closing question: that question then knows whether the log is in a file.
    if (!attendi_scritture(this)) {
        e->ignore();
        return;
    }
    if (!m_chiusura_confermata) {
        // Asked again only when the log's records changed while closing waited for the keyring
        // (contacts came in, or a download marked some): the answer given was about the log
        // as it was then.
        const bool chiedi = !m_log_lasciato || (_log_modificato && !stessi_record(qsos_caricati, m_log_lasciato->record,
                                                                                  m_log_lasciato->versioni));
        if (chiedi && !_conferma_modifiche_non_salvate()) {
            e->ignore();
            return;
        }
        RecordLasciati lasciati;
        lasciati.record.reserve(std::size_t(qsos_caricati.size()));
        lasciati.versioni.reserve(std::size_t(qsos_caricati.size()));
        for (const QsoPtr& q : qsos_caricati) {
            lasciati.record.push_back(q.get());
            lasciati.versioni.push_back(q ? q->versione() : 0);
        }
        m_log_lasciato = std::move(lasciati);
        if (!_lascia_portachiavi()) {
            e->ignore();
            return;
        }
        m_chiusura_confermata = true;
        // A backend on its own thread answers this from what its latest exchange left, without
        // waiting behind the exchanges queued; those are dropped when the backend goes.
        try {
            if (_omnirig && _omnirig->avviato_da_noi())
                _omnirig->chiudi_omnirig();
        } catch (...) {
        }
        if (_radiobar_job)
            _radiobar_job->stop();
        // A checker analysis under way is dropped.
        delete AnalisiDottoreSat::in_corso(this);
        // The other windows close while this one is whole: their own close handlers still
        // reach into it (a theme to restore, a question about unsaved labels).
        const auto nostra = [this](QWidget* w) {
            if (!w->parentWidget())
                return !qobject_cast<LudranoApp*>(w);
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (p == this)
                    return true;
            return false;
        };
        QList<QPointer<QWidget>> altre;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && nostra(w))
                altre.append(w);
        for (const QPointer<QWidget>& w : altre)
            if (w && w->isVisible())
                w->close();
    }
    // An upload still running is stopped: its request in flight is aborted. A save of
    // downloaded records begun since the wait above (none is begun from a closing window)
    // stops too, and its file stays as it was.
    UploadDialog::ferma_tutte(this);
    ferma_scritture(this);
    e->accept();
}

int esegui_fino_alla_chiusura(LudranoApp* w)
{
    // The main window closes the other windows before it goes (its close handler), and the
    // loop ends once it is wholly destroyed: a quit from within its destruction would close
    // what is left of them into a half-destroyed window, and one on the last window hidden
    // would end the loop before the window is destroyed.
    QApplication::setQuitOnLastWindowClosed(false);
    QPointer<LudranoApp> finestra = w;
    QObject::connect(w, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const int esito = QApplication::exec();
    // A quit from outside (a desktop logout) closed it without destroying it.
    delete finestra.data();
    return esito;
}

void LudranoApp::_apri_manuale()
{
    _apri_url(QString::fromLatin1(kIndirizzoManuale));
}

void LudranoApp::_about()
{
    prompts().info(this, QStringLiteral("ADIF VEK 2.5"),
                   QStringLiteral("ADIF VEK 2.5\n"
                                  "Professional Ham Radio Logbook Utility\n"
                                  "\n"
                                  "QX0VEK — www.qx0vek.net\n"
                                  "\n"
                                  "Qt %1 · QPdfWriter · libxlsxwriter")
                       .arg(QString::fromLatin1(qVersion())));
}

} // namespace ludrano
