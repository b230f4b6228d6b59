/*
 * Builds the modal windows that send log records to online services, and runs each upload on a
 * worker so the interface stays responsive. The base class lays out the common widgets, copies the
 * chosen records in slices on the UI thread, then starts either a per-record run or a single
 * request; each subclass supplies its uploader, its texts and its _avvia_upload(). Workers read
 * only those copies and hand every widget change back through their channel. Closing a window
 * stops its jobs, but the object deletes itself only when the copying and the last job have ended.
 * The SWL window stands apart from that base: it reads a file and sends it, with the same rule of
 * deletion after the worker.
 */
#include "gui/dialogs/online_dialogs.h"

#include "config.h"
#include "core/adif.h"
#include "gui/lavoro_staccato.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

// The progress text of the Cloudlog and Club Log runs.
QString testo_in_corso(int i, int n, const QString&)
{
    // The call is ignored here; the parameter is there because corsa_per_record() passes position,
    // total and call to its progress text, and the QO-100 run does show the call.
    return T("cl_in_corso", {{"n", QString::number(i)}, {"tot", QString::number(n)}});
}

// Returns a string of its own, so the worker can compute it from a copied record and pass it to
// the UI thread by value.
QString call_di(const Qso& q)
{
    return q.get(u"call").toUpper();
}

// The outcome of an upload sent in one request: a failure is told as one, never as "completed".
void riepilogo_upload(QWidget* sopra, bool ok, const char* chiave, const QString& msg)
{
    // The failure text is found by adding a suffix to the success key: "eq_riepilogo" becomes
    // "eq_riepilogo_fallito". A service using this helper therefore needs both keys in the
    // translations.
    if (ok)
        prompts().info(sopra, T("successo"), T(chiave, {{"msg", msg}}));
    else
        prompts().error(sopra, T("errore"), T(QByteArray(chiave).append("_fallito").constData(), {{"msg", msg}}));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The shared window

UploadDialog::UploadDialog(QWidget* parent, QsoList* qsos_visibili_, QsoList qsos_coda_, const QString& marca,
                           const QString& titolo, const QString& sottotitolo, int altezza)
    : QDialog(parent), qsos_visibili(qsos_visibili_), qsos_coda(std::move(qsos_coda_))
{
    setWindowTitle(titolo);
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(520);
    resize(520, altezza);
    setMinimumHeight(altezza);
    // The width is fixed but the height is only a minimum, so the operator can stretch the window;
    // the log area, added with stretch 1, takes the extra space.
    setMaximumHeight(QWIDGETSIZE_MAX);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 16, 20, 16);
    auto* intestazione = etichetta_testo(marca + u' ' + titolo, 15, nullptr, true);
    intestazione->setObjectName(QStringLiteral("titolo"));
    m_layout->addWidget(intestazione);
    auto* sotto = etichetta_testo(sottotitolo, 10, "#718096");
    sotto->setObjectName(QStringLiteral("sottotitolo"));
    sotto->setWordWrap(true);
    m_layout->addWidget(sotto);
    // Registered before any run can start, so that done() can stop this job and lavoro_finito() is
    // called at its end. A subclass with a further job must register it too.
    segui(m_lavoro);
    solo_principale_predefinito(this);
}

// Adds the choice between the current view and the queue. The two counts behave differently: the
// view's is refreshed on log_cambiato, while the queue is the list given at construction and keeps
// its number.
void UploadDialog::aggiungi_scope(const char* chiave_tutti, const char* chiave_coda)
{
    auto* cornice = new QGroupBox(this);
    auto* l = new QVBoxLayout(cornice);
    rb_tutti = new QRadioButton(T(chiave_tutti, {{"n", QString::number(visibili().size())}}), cornice);
    // The count follows the view while the window is open: what is sent is the view at the press.
    if (auto* app = qobject_cast<LudranoApp*>(parentWidget()))
        connect(app, &LudranoApp::log_cambiato, rb_tutti, [this, chiave_tutti] {
            rb_tutti->setText(T(chiave_tutti, {{"n", QString::number(visibili().size())}}));
        });
    rb_tutti->setObjectName(QStringLiteral("scope_tutti"));
    rb_coda = new QRadioButton(T(chiave_coda, {{"n", QString::number(qsos_coda.size())}}), cornice);
    rb_coda->setObjectName(QStringLiteral("scope_coda"));
    rb_tutti->setChecked(true);
    // An empty queue cannot be chosen, so a run with scope "coda" has at least one record.
    rb_coda->setEnabled(!qsos_coda.isEmpty());
    l->addWidget(rb_tutti);
    l->addWidget(rb_coda);
    m_layout->addWidget(cornice);
}

// Creates the bar, the optional label and the log. Both shared runs, corsa_per_record() and
// trasferimento(), write to lbl_progress, so a subclass that uses them must pass con_etichetta
// true; LoTW passes false and drives its bar itself.
void UploadDialog::aggiungi_progresso(bool con_etichetta, int altezza_log)
{
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setFixedSize(460, 16);
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);
    m_layout->addWidget(progress);
    if (con_etichetta) {
        lbl_progress = etichetta_testo(QString(), 11);
        lbl_progress->setObjectName(QStringLiteral("lbl_progress"));
        m_layout->addWidget(lbl_progress);
    }
    txt_log = new QPlainTextEdit(this);
    txt_log->setObjectName(QStringLiteral("txt_log"));
    txt_log->setReadOnly(true);
    txt_log->setStyleSheet(QStringLiteral("font-size: 10pt;"));
    txt_log->setMinimumHeight(altezza_log);
    m_layout->addWidget(txt_log, 1);
}

// Creates btn_carica, which con_copie() disables and the final delivery of each run enables again.
// The upload button reaches the subclass through _avvia_upload(), so one connection serves every
// service.
void UploadDialog::aggiungi_pulsanti(const QString& testo_carica, const QString& testo_annulla, int pt_carica)
{
    auto* riga = new QHBoxLayout;
    btn_carica = new QPushButton(testo_carica, this);
    btn_carica->setObjectName(QStringLiteral("btn_carica"));
    btn_carica->setFixedHeight(38);
    btn_carica->setStyleSheet(
        foglio_pulsante(false, uguale("#276749"), uguale("#2F855A"), uguale("#FFFFFF"), pt_carica, 4, true));
    connect(btn_carica, &QPushButton::clicked, this, [this] { _avvia_upload(); });
    btn_annulla = new QPushButton(testo_annulla, this);
    btn_annulla->setObjectName(QStringLiteral("btn_annulla"));
    btn_annulla->setFixedSize(100, 38);
    btn_annulla->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
    connect(btn_annulla, &QPushButton::clicked, this, &UploadDialog::_chiudi);
    riga->addWidget(btn_carica, 1);
    riga->addWidget(btn_annulla);
    m_layout->addLayout(riga);
}

// Without scope buttons, as in the QO-100 window, rb_coda is not set and the answer is "tutti".
QString UploadDialog::var_scope() const
{
    return rb_coda && rb_coda->isChecked() ? QStringLiteral("coda") : QStringLiteral("tutti");
}

// Returns a list by value, so the choice is settled at the moment of the press, and later changes
// of the view or of the radio buttons do not alter what the run sends.
QsoList UploadDialog::lista_scelta() const
{
    return var_scope() == u"coda" ? qsos_coda : visibili();
}

// With the main window as parent the active list is asked for at every call, so the result follows
// filters and a change of log. The pointer given at construction serves only under another parent,
// and its list must then outlive this window.
const QsoList& UploadDialog::visibili() const
{
    if (auto* app = qobject_cast<LudranoApp*>(parentWidget()))
        return app->_qsos_attivi();
    return *qsos_visibili;
}

// The last owner may be the worker's closure or the UI thread, and a large log takes time to free.
// The records are therefore moved out and handed to libera_altrove(), leaving an empty list for
// the member's own destructor.
UploadDialog::Copie::~Copie()
{
    libera_altrove(std::exchange(record, {}));
}

// Copies the records before any worker starts, since the originals can still be edited on the UI
// thread. m_copiando makes in_corsa() true during this phase, when no job exists yet, and so keeps
// a closed window alive until the copying has noticed. `poi` is called on the UI thread, and not
// at all if the window closes first.
void UploadDialog::con_copie(const QsoList& lista, CopiePronte poi)
{
    m_copiando = true;
    btn_carica->setEnabled(false);
    copia_avanti(lista, std::make_shared<CopiaLog>(), std::move(poi));
}

// Does one slice of copying per call and queues itself again until the list is done. The partial
// result travels in the shared `copia`, and `lista` and `poi` are moved from one call to the next,
// so nothing of the run is held in members except m_copiando.
void UploadDialog::copia_avanti(QsoList lista, std::shared_ptr<CopiaLog> copia, CopiePronte poi)
{
    if (passo_copia)
        passo_copia();
    // The window was closed between two slices. The flag must be cleared before lavoro_finito(),
    // which would otherwise find the window still busy and leave it undeleted, as no later event
    // would try again.
    if (m_chiusa) {
        m_copiando = false;
        libera_altrove(std::exchange(copia->copie, {}));
        lavoro_finito();
        return;
    }
    // Each record is copied whole where it lies; `lista` is the run's own list, which nothing
    // changes between slices.
    if (!copia_log_per_un_giro(lista, *copia)) {
        // A zero timer returns to the event loop first, so painting and the cancel button work
        // between slices. With `this` as context, the pending call is dropped if the dialog is
        // destroyed by its parent.
        QTimer::singleShot(0, this, [this, lista = std::move(lista), copia, poi = std::move(poi)]() mutable {
            copia_avanti(std::move(lista), std::move(copia), std::move(poi));
        });
        return;
    }
    // From here the job started by `poi` takes over from the flag. Both happen in the same event,
    // so no close can fall between the end of the copying and the start of the job.
    m_copiando = false;
    auto pronte = std::make_shared<Copie>();
    pronte->record = std::move(copia->copie);
    poi(std::move(pronte));
}

void UploadDialog::_log(const QString& testo)
{
    txt_log->appendPlainText(testo);
    txt_log->verticalScrollBar()->setValue(txt_log->verticalScrollBar()->maximum());
}

// Closing a visible QDialog goes through reject() to done(), where the jobs are really stopped and
// the deletion is decided.
void UploadDialog::_chiudi()
{
    _annulla = true;
    close();
}

// Covers the slice copying as well as the registered jobs, because the window must outlive both:
// their callbacks hold a plain `this`.
bool UploadDialog::in_corsa() const
{
    return m_copiando || std::any_of(m_lavori.begin(), m_lavori.end(), [](const LavoroServizio* l) { return l->in_corso(); });
}

// Keeps a pointer to the job, which must therefore be a member living as long as the dialog. It
// also takes over al_termine, so a job registered here must not have that callback replaced
// elsewhere.
void UploadDialog::segui(LavoroServizio& lavoro)
{
    m_lavori.push_back(&lavoro);
    lavoro.al_termine = [this] { lavoro_finito(); };
}

// Called at the end of each job, and when a closed window abandons its copying. A window still
// open stays for another run; a closed one goes when nothing is left running, so with a test and
// an upload both active the first to end deletes nothing.
void UploadDialog::lavoro_finito()
{
    if (m_chiusa && !in_corsa())
        deleteLater();
}

// The common end of every way of closing. Jobs are told to stop first, then the dialog is hidden;
// if something is still running the deletion is left to lavoro_finito(). deleteLater() is needed
// because this is often called from a signal of one of the dialog's own buttons.
void UploadDialog::done(int r)
{
    _annulla = true;
    for (LavoroServizio* l : m_lavori)
        l->ferma();
    QDialog::done(r);
    m_chiusa = true;
    if (!in_corsa())
        deleteLater();
}

// Closes the upload windows found under `finestra` at any depth. Those already closed but waiting
// for their worker are skipped. Walking the list is sound because done() only schedules deletions,
// so the pointers stay valid through the loop.
void UploadDialog::ferma_tutte(QWidget* finestra)
{
    for (UploadDialog* d : finestra->findChildren<UploadDialog*>())
        if (!d->chiusa())
            d->done(QDialog::Rejected);
    for (SwlUploadDialog* d : finestra->findChildren<SwlUploadDialog*>())
        d->done(QDialog::Rejected);
}

// Turns an upload result into a log line and a type to count. The duplicate case must come before
// the plain success, since it also has ok set; a result with dup but not ok counts as an error.
// The third field is filled only for errors and ends up in the detail list of the summary.
UploadDialog::Riga UploadDialog::riga_di(const net::EsitoUpload& e, const QString& call, const QString& testo_dup)
{
    if (e.ok && e.dup)
        return {Tipo::Duplicato, QStringLiteral("⊘ %1 — %2").arg(call, testo_dup), {}};
    if (e.ok)
        return {Tipo::Caricato, QStringLiteral("✓ %1 — caricato").arg(call), {}};
    return {Tipo::Errore, QStringLiteral("✗ %1 — ERRORE: %2").arg(call, e.msg), QStringLiteral("%1: %2").arg(call, e.msg)};
}

// Sends the records one at a time on the worker. `invia` runs there and must not touch widgets;
// `testo` and `riepilogo` are called on the UI thread. `interrompi` is what lets a stop break a
// request already under way instead of waiting for it. A press during a run is ignored.
void UploadDialog::corsa_per_record(const QsoList& lista, TestoProgresso testo, Invio invia,
                                    std::function<void()> interrompi, std::chrono::milliseconds pausa,
                                    std::function<void(const Conteggi&)> riepilogo)
{
    if (occupata())
        return;
    _annulla = false;
    const int n = static_cast<int>(lista.size());
    // A QProgressBar with range 0 to 0 shows an endless busy bar, so an empty list gets a maximum
    // of 1.
    progress->setRange(0, std::max(n, 1));
    // The counters live on the UI thread; the worker only sends and reads.
    auto c = std::make_shared<Conteggi>();
    con_copie(lista, [this, n, testo, invia, pausa, c, riepilogo, interrompi](std::shared_ptr<const Copie> copie) {
        m_lavoro.avvia(
            [this, copie, n, testo, invia, pausa, c, riepilogo](const LavoroServizio::Canale& canale) {
                // `i` counts from 1 for display and the record is at i - 1: with three records the
                // first pass shows 1 of 3 and sends record[0]. The bar moves before the sending,
                // so it names the record in progress, not the last one finished.
                for (int i = 1; i <= n; ++i) {
                    const Qso& q = *copie->record[i - 1];
                    canale.consegna([this, i, n, testo, call = call_di(q)] {
                        progress->setValue(i);
                        lbl_progress->setText(testo(i, n, call));
                    });
                    if (canale.fermato())
                        return;
                    // The capture `r = invia(q)` is evaluated here on the worker, before the
                    // closure is delivered. The network wait stays off the UI thread, and only the
                    // finished result crosses over. Moving the call into the body would freeze the
                    // window for the length of each request.
                    canale.consegna([this, c, r = invia(q)] {
                        switch (r.tipo) {
                        case Tipo::Caricato: ++c->ok; break;
                        case Tipo::Duplicato: ++c->dup; break;
                        case Tipo::Errore:
                            ++c->err;
                            c->errori << r.errore;
                            break;
                        }
                        _log(r.log);
                    });
                    // The pause follows each record, the last included, and doubles as a stopping
                    // point: false ends the run. A zero pause skips it altogether, leaving the
                    // check before the next sending.
                    if (pausa.count() > 0 && !canale.pausa(pausa))
                        return;
                }
                // Reached only when every record was tried. A stopped run returns earlier, without
                // a summary and with the button still disabled, as its window is closing.
                canale.consegna([this, c, riepilogo] {
                    btn_carica->setEnabled(true);
                    riepilogo(*c);
                });
            },
            interrompi);
    });
}

// Sends the whole list in one call of `invia`, on the worker. There are no intermediate steps to
// report and only the result is shown, so a stop relies on `interrompi` to end the request.
void UploadDialog::trasferimento(const QString& testo_in_corso, const QsoList& lista,
                                 std::function<net::Esito(const QsoList&)> invia, std::function<void()> interrompi,
                                 std::function<void(bool ok, const QString& msg)> riepilogo)
{
    if (occupata())
        return;
    _annulla = false;
    lbl_progress->setText(testo_in_corso);
    // The range 0 to 0 makes the bar run without a percentage; the delivery below restores 0 to
    // 100 before setting a value.
    progress->setRange(0, 0);
    con_copie(lista, [this, invia, interrompi, riepilogo](std::shared_ptr<const Copie> copie) {
        m_lavoro.avvia(
            [this, copie, invia, riepilogo](const LavoroServizio::Canale& canale) {
                // As in the per-record run, `invia` is executed in the capture, hence on the
                // worker, and the body only shows its outcome.
                canale.consegna([this, riepilogo, esito = invia(copie->record)] {
                    const auto& [ok, msg] = esito;
                    progress->setRange(0, 100);
                    progress->setValue(ok ? 100 : 0);
                    lbl_progress->clear();
                    _log((ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + msg);
                    btn_carica->setEnabled(true);
                    riepilogo(ok, msg);
                });
            },
            interrompi);
    });
}

// ---------------------------------------------------------------------------------------------
// Cloudlog

CloudlogUploadDialog::CloudlogUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& cl_url,
                                           const QString& cl_key, const QString& cl_station)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📡"), T("cl_titolo"), cl_url, 480),
      uploader(std::make_shared<net::CloudlogUploader>(cl_url, cl_key, cl_station))
{
    // The connection test is a second job beside the upload. Registering it makes closing stop it
    // and keeps the window alive until its answer has arrived or been dropped.
    segui(m_test);
    auto* riga = new QHBoxLayout;
    lbl_test = etichetta_testo(QString(), 11);
    lbl_test->setObjectName(QStringLiteral("lbl_test"));
    lbl_test->setWordWrap(true);
    btn_test = new QPushButton(T("cl_test"), this);
    btn_test->setObjectName(QStringLiteral("btn_test"));
    btn_test->setFixedSize(170, 30);
    connect(btn_test, &QPushButton::clicked, this, &CloudlogUploadDialog::_test);
    riga->addWidget(lbl_test, 1);
    riga->addWidget(btn_test);
    m_layout->addLayout(riga);
    aggiungi_scope("cl_scope_tutti", "cl_scope_coda");
    aggiungi_progresso(true, 140);
    aggiungi_pulsanti(T("cl_carica_btn"), T("cl_annulla"));
}

// Tries the connection without blocking the window; a second press during a test does nothing. The
// uploader is the one used by the upload and is held by shared pointer, so it lasts as long as the
// worker needs it.
void CloudlogUploadDialog::_test()
{
    if (m_test.in_corso())
        return;
    // Copied into the worker's closure but called only on the UI thread. It adapts the colour to
    // the theme in force at that moment, so the waiting text and the result are each checked
    // against the current background.
    auto colore = [this](const char* c) {
        lbl_test->setStyleSheet(
            QStringLiteral("font-size: 11pt; color: %1;").arg(leggibile(QString::fromLatin1(c), tema_scuro())));
    };
    lbl_test->setText(QStringLiteral("…"));
    colore("#718096");
    m_test.avvia(
        [this, up = uploader, colore](const LavoroServizio::Canale& canale) {
            canale.consegna([this, colore, esito = up->test_connection()] {
                const auto& [ok, msg] = esito;
                lbl_test->setText(ok ? T("cl_test_ok") : T("cl_test_ko") + msg);
                colore(ok ? "#48BB78" : "#E53E3E");
            });
        },
        [up = uploader] { up->annulla(); });
}

void CloudlogUploadDialog::_avvia_upload()
{
    const QsoList lista = lista_scelta();
    if (lista.isEmpty()) {
        prompts().warning(this, T("attenzione"), QStringLiteral("Nessun QSO da caricare."));
        return;
    }
    corsa_per_record(
        lista, testo_in_corso,
        [up = uploader](const Qso& q) {
            return riga_di(up->upload_qso(q), call_di(q), QStringLiteral("duplicato, scartato da Cloudlog"));
        },
        [up = uploader] { up->annulla(); }, std::chrono::milliseconds(0),
        [this](const Conteggi& c) {
            QString testo = T("cl_riepilogo", {{"ok", QString::number(c.ok)},
                                               {"dup", QString::number(c.dup)},
                                               {"err", QString::number(c.err)}});
            // The counters cover every record, but the message lists at most ten errors: with 13
            // failures it reports 13 and details the first 10. The others can be read in the log
            // area.
            if (!c.errori.isEmpty())
                testo += QStringLiteral("\n\n") + T("cl_dettaglio_errori") + u'\n' + c.errori.mid(0, 10).join(u'\n');
            prompts().info(this, T("successo"), testo);
        });
}

// ---------------------------------------------------------------------------------------------
// Club Log

ClublogUploadDialog::ClublogUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& cb_email,
                                         const QString& cb_password, const QString& cb_callsign, const QString& cb_api)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📋"), T("cb_titolo"),
                   QStringLiteral("%1  ·  %2").arg(cb_callsign, cb_email), 460),
      uploader(std::make_shared<net::ClublogUploader>(cb_email, cb_password, cb_callsign, cb_api))
{
    aggiungi_scope("cb_scope_tutti", "cb_scope_coda");
    aggiungi_progresso(true, 160);
    aggiungi_pulsanti(T("cb_carica_btn"), T("cl_annulla"));
}

// The scope also decides the method: the view goes as one ADIF text in a single request, the queue
// record by record through the real-time call, with a pause between sendings.
void ClublogUploadDialog::_avvia_upload()
{
    if (var_scope() == u"tutti") {
        // The whole active list in one request.
        trasferimento(
            T("cb_in_corso_bulk"), visibili(),
            [up = uploader](const QsoList& lista) {
                // The ADIF text is built on the worker from the copies, so a large log does not
                // hold up the window while it is being written out.
                return up->upload_bulk_adif(adif::testo_upload(lista), QStringLiteral("adif_vek_export.adi"));
            },
            [up = uploader] { up->annulla(); },
            [this](bool ok, const QString& msg) { riepilogo_upload(this, ok, "cb_riepilogo_bulk", msg); });
        return;
    }
    corsa_per_record(
        qsos_coda, testo_in_corso,
        [up = uploader](const Qso& q) {
            return riga_di(up->upload_qso_realtime(q), call_di(q), QStringLiteral("duplicato"));
        },
        [up = uploader] { up->annulla(); }, pausa,
        [this](const Conteggi& c) {
            prompts().info(this, T("successo"),
                           T("cb_riepilogo_rt", {{"ok", QString::number(c.ok)},
                                                 {"dup", QString::number(c.dup)},
                                                 {"err", QString::number(c.err)}}));
        });
}

// ---------------------------------------------------------------------------------------------
// LoTW

LotwUploadDialog::LotwUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& tqsl_path_,
                                   const QString& station_location_)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📡"), T("lw_titolo"),
                   QStringLiteral("%1  ·  %2")
                       .arg(station_location_, QFileInfo(net::LotwUploader::percorso_tqsl(tqsl_path_)).fileName()), 460),
      tqsl_path(tqsl_path_),
      station_location(station_location_)
{
    // A missing program is announced but does not prevent the window from opening; _avvia_upload()
    // looks again at the press, so a file put in place meanwhile is accepted.
    if (!QFileInfo(tqsl_path).isFile()) {
        auto* avviso = etichetta_testo(T("lw_tqsl_non_trovato", {{"path", tqsl_path}}), 10, "#E53E3E");
        avviso->setObjectName(QStringLiteral("lbl_tqsl_non_trovato"));
        avviso->setWordWrap(true);
        avviso->setMaximumWidth(460);
        m_layout->addWidget(avviso);
    }
    aggiungi_scope("lw_scope_tutti", "lw_scope_coda");
    auto* lbl_pw = etichetta_testo(T("lw_password_opt"), 10, "#718096");
    lbl_pw->setWordWrap(true);
    lbl_pw->setMaximumWidth(460);
    m_layout->addWidget(lbl_pw);
    entry_pw = new QLineEdit(this);
    entry_pw->setObjectName(QStringLiteral("entry_pw"));
    entry_pw->setEchoMode(QLineEdit::Password);
    entry_pw->setFixedWidth(200);
    m_layout->addWidget(entry_pw);
    aggiungi_progresso(false, 120);
    aggiungi_pulsanti(T("lw_carica_btn"), T("cl_annulla"));
}

void LotwUploadDialog::_avvia_upload()
{
    // Checked here as well as by the shared runs, because this method writes to the log and resets
    // the bar itself before calling con_copie().
    if (occupata())
        return;
    if (!QFileInfo(tqsl_path).isFile()) {
        prompts().error(this, T("errore"), T("lw_tqsl_non_trovato", {{"path", tqsl_path}}));
        return;
    }
    const QsoList lista = lista_scelta();
    if (lista.isEmpty()) {
        prompts().warning(this, T("attenzione"), QStringLiteral("Nessun QSO da caricare."));
        return;
    }
    _annulla = false;
    _log(T("lw_in_corso"));
    progress->setRange(0, 0);
    // The password is read from its field now, on the UI thread, as the worker may not touch
    // widgets. Each press makes a new uploader, so a corrected password takes effect at the next
    // attempt.
    auto tqsl = std::make_shared<net::LotwUploader>(tqsl_path, station_location, entry_pw->text());
    tqsl->timeout = timeout_tqsl;
    struct Fine {
        // Stays -1 when the upload ends in an exception and there is no exit code; the final
        // delivery then takes the error branch.
        int code = -1;
        QString messaggio, errori;
    };
    con_copie(lista, [this, tqsl](std::shared_ptr<const Copie> copie) {
        m_lavoro.avvia(
            [this, tqsl, copie](const LavoroServizio::Canale& canale) {
                Fine f;
                // The exception is turned into a message on the worker, so the delivery below runs
                // in both cases and the button is enabled again.
                try {
                    const auto esito = tqsl->upload(copie->record);
                    f = {esito.exit_code, esito.messaggio, esito.stderr_tqsl};
                } catch (const net::LotwUploader::Errore& e) {
                    f.messaggio = e.timeout ? QStringLiteral("Timeout: tqsl non ha risposto entro 3 minuti.")
                                            : QString::fromStdString(e.what());
                }
                canale.consegna([this, f] {
                    progress->setRange(0, 100);
                    progress->setValue(f.code == 0 ? 100 : 0);
                    btn_carica->setEnabled(true);
                    _log(QStringLiteral("[exit code %1] %2").arg(f.code).arg(f.messaggio));
                    if (const QString e = f.errori.trimmed(); !e.isEmpty()) {
                        const QStringList righe = e.split(u'\n');
                        // Keeps the last six lines of the program's error output: with 10 lines it
                        // starts from index 4, with 4 lines the maximum with 0 keeps the start at
                        // 0 and all are shown.
                        for (const QString& r : righe.mid(std::max<qsizetype>(0, righe.size() - 6)))
                            _log(QStringLiteral("  ") + r);
                    }
                    if (f.code == 0)
                        prompts().info(this, T("successo"), f.messaggio);
                    else if (f.code == 9)
                        prompts().warning(this, T("lw_esito"), f.messaggio);
                    else
                        prompts().error(this, T("lw_esito"), f.messaggio);
                });
            },
            [tqsl] { tqsl->annulla(); });
    });
}

// ---------------------------------------------------------------------------------------------
// eQSL

EqslUploadDialog::EqslUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& eq_user,
                                   const QString& eq_pass, const QString& eq_qth)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📨"), T("eq_titolo"), eq_user, 440),
      uploader(std::make_shared<net::EqslUploader>(eq_user, eq_pass, eq_qth))
{
    aggiungi_scope("eq_scope_tutti", "eq_scope_coda");
    aggiungi_progresso(true, 140);
    aggiungi_pulsanti(T("eq_carica_btn"), T("cl_annulla"));
}

void EqslUploadDialog::_avvia_upload()
{
    const QsoList lista = lista_scelta();
    if (lista.isEmpty()) {
        prompts().warning(this, T("attenzione"), QStringLiteral("Nessun QSO da caricare."));
        return;
    }
    trasferimento(
        T("eq_in_corso"), lista,
        [up = uploader](const QsoList& lista) {
            // The building of the text and the request both run on the worker. The service's own
            // result type is reduced to the success flag and message that trasferimento() expects.
            const net::EsitoEqsl e = up->upload_adif(adif::testo_upload(lista));
            return net::Esito{e.ok, e.msg};
        },
        [up = uploader] { up->annulla(); },
        [this](bool ok, const QString& msg) { riepilogo_upload(this, ok, "eq_riepilogo", msg); });
}

// ---------------------------------------------------------------------------------------------
// QO-100 DX Club

QO100UploadDialog::QO100UploadDialog(QWidget* parent, QsoList* visibili, const QString& api_key,
                                     const QString& station_callsign, const QString& my_grid)
    : UploadDialog(parent, visibili, {}, QStringLiteral("🛰"), T("qo100_titolo"),
                   QStringLiteral("%1  ·  %2 QSO via QO-100 trovati")
                       .arg(station_callsign)
                       .arg(net::QO100Uploader::_filtra_qo100(*visibili).size()),
                   460),
      qsos_qo100(net::QO100Uploader::_filtra_qo100(*visibili)),
      uploader(std::make_shared<net::QO100Uploader>(api_key, station_callsign, my_grid))
{
    // The records are filtered when the window opens and do not follow later changes of the view.
    // The filter is applied twice above because the base class, which needs the count for its
    // subtitle, is constructed before qsos_qo100. With no match the window gets only a notice and
    // a close button, and returns before the progress bar and upload button are created.
    if (qsos_qo100.isEmpty()) {
        auto* avviso = etichetta_testo(T("qo100_no_qso"), 11, "#F6AD55");
        avviso->setObjectName(QStringLiteral("lbl_no_qso"));
        avviso->setWordWrap(true);
        avviso->setMaximumWidth(460);
        m_layout->addWidget(avviso);
        m_layout->addStretch(1);
        auto* chiudi = new QPushButton(T("cm_chiudi"), this);
        chiudi->setObjectName(QStringLiteral("btn_chiudi"));
        chiudi->setFixedHeight(32);
        chiudi->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
        connect(chiudi, &QPushButton::clicked, this, &UploadDialog::_chiudi);
        m_layout->addWidget(chiudi);
        return;
    }
    aggiungi_progresso(true, 200);
    aggiungi_pulsanti(QStringLiteral("🛰 Carica %1 QSO su QO-100 DX Club").arg(qsos_qo100.size()), T("cm_annulla"), 12);
}

void QO100UploadDialog::_avvia_upload()
{
    // With an empty list the widgets used by corsa_per_record() were never created, so the run
    // must not be entered.
    if (qsos_qo100.isEmpty())
        return;
    corsa_per_record(
        qsos_qo100, [](int i, int n, const QString& call) { return QStringLiteral("%1/%2  %3").arg(i).arg(n).arg(call); },
        [up = uploader](const Qso& q) {
            // This result carries no duplicate flag, so riga_di() does not fit and the line is
            // made here, showing the service's message on success too. The error field stays empty
            // because the summary gives only counts.
            const auto [ok, msg] = up->upload_qso(q);
            const QString call = call_di(q);
            if (ok)
                return Riga{Tipo::Caricato, QStringLiteral("✓ %1 — %2").arg(call, msg), {}};
            return Riga{Tipo::Errore, QStringLiteral("✗ %1 — ERRORE: %2").arg(call, msg), {}};
        },
        [up = uploader] { up->annulla(); }, pausa,
        [this](const Conteggi& c) {
            lbl_progress->clear();
            prompts().info(this, QStringLiteral("Completato"),
                           QStringLiteral("Upload QO-100 DX Club completato.\n\nOK: %1\nErrori: %2").arg(c.ok).arg(c.err));
        });
}

// ---------------------------------------------------------------------------------------------
// The SWL side log

SwlUploadDialog::SwlUploadDialog(QWidget* parent, const QString& eq_user, const QString& eq_pass)
    : QDialog(parent), uploader(std::make_shared<net::EqslUploader>(eq_user, eq_pass))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Upload swl_log.adi su eQSL…"));
    setFixedSize(420, 160);
    auto* l = new QVBoxLayout(this);
    l->addWidget(etichetta_testo(QStringLiteral("📤 Caricamento swl_log.adi su eQSL…"), 12, nullptr, true));
    l->addWidget(etichetta_testo(QString(), 9, "#718096"));
    auto* barra = new QProgressBar(this);
    barra->setFixedWidth(380);
    // A fixed value, not a measure: the bar is not updated during the reading or the sending.
    barra->setValue(30);
    l->addWidget(barra);
    btn_annulla = new QPushButton(T("cm_annulla"), this);
    btn_annulla->setObjectName(QStringLiteral("btn_annulla"));
    connect(btn_annulla, &QPushButton::clicked, this, &QDialog::reject);
    l->addWidget(btn_annulla, 0, Qt::AlignRight);
    // The end of the worker deletes the window only if it is already hidden, whether by
    // chiudi_con(), done() or lascia(). When the worker ends before the window is hidden, the
    // deletion falls to whichever of done() or lascia() hides it.
    m_lavoro.al_termine = [this] {
        if (!isVisible())
            deleteLater();
    };
    solo_principale_predefinito(this);
}

// Reads and sends the file on the worker. A stop during the reading returns without a message; a
// failure to read or a service's answer goes through chiudi_con(). The path and the uploader are
// captured by value, independent of the caller.
void SwlUploadDialog::avvia(const QString& path)
{
    m_lavoro.avvia(
        [this, up = uploader, path, passo = passo_lettura](const LavoroServizio::Canale& canale) {
            if (passo)
                passo();
            // The side log of 100,000 reports is some 23 MB: read here, not on the UI thread, and
            // a piece at a time, so that a stop is seen within one piece.
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                // The error text is taken in the capture, on the worker, because `f` is local to
                // this function and may be gone when the delivery runs.
                canale.consegna([this, errore = f.errorString()] { chiudi_con(false, QStringLiteral("Errore lettura file"), errore); });
                return;
            }
            // One decoder serves the whole file because it remembers an incomplete character: if a
            // two-byte letter starts on the last byte of a piece, the first byte is held and
            // joined to the next piece. Decoding each piece separately would damage that letter.
            QStringDecoder utf8(QStringDecoder::Utf8);
            QString testo;
            for (;;) {
                if (canale.fermato())
                    return;
                // Pieces of 1,048,576 bytes: a file of 23,000,000 bytes takes 22 reads, then an
                // empty one that ends the loop.
                const QByteArray pezzo = f.read(1 << 20);
                if (pezzo.isEmpty()) {
                    // The end, or a file that gives no more (a share gone, a disk error): never
                    // a partial log sent as if whole.
                    if (!f.atEnd() || f.error() != QFileDevice::NoError) {
                        canale.consegna([this, errore = f.errorString()] {
                            chiudi_con(false, QStringLiteral("Errore lettura file"), errore);
                        });
                        return;
                    }
                    break;
                }
                testo += utf8(pezzo);
            }
            // The last check before the request, for a stop that came during the final read.
            if (canale.fermato())
                return;
            canale.consegna([this, esito = up->upload_swl_log(testo)] {
                const auto& [ok, msg] = esito;
                if (ok)
                    chiudi_con(true, QStringLiteral("Upload completato"),
                               QStringLiteral("📤 swl_log.adi caricato su eQSL.\n\nRisposta eQSL:\n") + msg.left(300));
                else
                    chiudi_con(false, QStringLiteral("Errore upload"), msg);
            });
        },
        [up = uploader] { up->annulla(); });
}

// The parent is taken and the window hidden before the message opens, so the answer appears over
// the main window without this one behind it. Nothing of the dialog is used after hide().
void SwlUploadDialog::chiudi_con(bool ok, const QString& titolo, const QString& testo)
{
    QWidget* sopra = parentWidget();
    hide();
    if (ok)
        prompts().info(sopra, titolo, testo);
    else
        prompts().error(sopra, titolo, testo);
}

// Lets the window go when its parent is about to disappear but the worker may still be running,
// since a parent's destruction would take the dialog with it. `proprietario` must outlive the
// worker. Passing windowFlags() matters: setParent() without flags would turn the dialog into an
// embedded child widget.
void SwlUploadDialog::lascia(QWidget* proprietario)
{
    m_lavoro.ferma();
    hide();
    if (!m_lavoro.in_corso()) {
        deleteLater();
        return;
    }
    // Its worker ends on its own under the owner, which deletes it then (al_termine).
    setParent(proprietario, windowFlags());
}

// Stops the worker before hiding. If it is still running, al_termine finds the window hidden and
// deletes it; otherwise that callback will not come, so the deletion is scheduled here.
void SwlUploadDialog::done(int r)
{
    m_lavoro.ferma();
    QDialog::done(r);
    if (!m_lavoro.in_corso())
        deleteLater();
}

} // namespace ludrano
