/*
 * Carries a confirmation download from the button click to the merge into the open log. A run
 * checks the inputs, fetches and reads the report on a worker, and returns to the UI thread, which
 * reports a failure or goes on to the merge. The merge copies the log in slices, is worked out on
 * a worker against that copy, and starts again when the log refuses the result. The window counts
 * as busy while m_lavoro runs or m_unione is set, and both have to be clear before another run can
 * start. A subclass constructor has to build the date row and the bottom part, since the shared
 * steps use their widgets unchecked.
 */
#include "gui/dialogs/download_dialogs.h"

#include "config.h"
#include "core/adif.h"
#include "core/conferme.h"
#include "core/orologio.h"
#include "core/profili_file.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/lavoro_staccato.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/widgets/calendar_popup.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTimer>
#include <QThreadPool>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace ludrano {

// What the runs of a merge share.
struct DownloadDialog::Unione {
    // The worker holds its own share of this report, so emptying this pointer on the UI thread
    // does not take the report away from a run in progress.
    std::shared_ptr<const conferme::Conferme> conferme;
    QString rcvd, date;
    bool riduci = false;
    std::function<void(const conferme::EsitoMerge&)> poi;
    // Rounds started so far; it is raised before it is compared with the limit, so the first round
    // sees 1.
    int giri = 0;
    CopiaLog copia; // the copy being made
    bool annullato = false;   // Cancel during the merge
};

DownloadDialog::DownloadDialog(LudranoApp* parent, const QString& titolo, const QString& marca, const QString& utente,
                               QSize dim)
    : QDialog(parent), app_ref(parent), m_lavoro(LavoroRete::AllaFine::Lascia)
{
    // With this attribute close() schedules the deletion through deleteLater, so a method that
    // calls close() can still finish its own work on a live object. Nothing may keep a plain
    // pointer to the window for a later turn of the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(titolo);
    // The size has to be fixed before aggiungi_fondo runs, because the width of the progress bar
    // is worked out from it.
    setFixedSize(dim);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 16, 20, 16);
    m_layout->addWidget(etichetta_testo(marca + u' ' + titolo, 15, nullptr, true));
    m_layout->addWidget(etichetta_testo(utente, 9, "#718096"));
    solo_principale_predefinito(this);
}

void DownloadDialog::aggiungi_data(const QString& didascalia, const QString& segnaposto)
{
    m_layout->addWidget(etichetta_testo(didascalia, 10));
    auto* riga = new QHBoxLayout;
    entry_data = new QLineEdit(this);
    entry_data->setObjectName(QStringLiteral("entry_data"));
    // A placeholder is not text: a field left untouched reads as an empty string, and that is what
    // data_digitata passes on.
    entry_data->setFixedWidth(160);
    entry_data->setPlaceholderText(segnaposto);
    auto* cal = pulsante_calendario(this, tema_scuro());
    connect(cal, &QPushButton::clicked, this, [this] { new CalendarPopup(this, entry_data); });
    riga->addWidget(entry_data);
    riga->addWidget(cal);
    riga->addStretch(1);
    m_layout->addLayout(riga);
}

// Appends to the vertical layout, so a subclass calls it after adding its own inputs; otherwise
// they would end up below the buttons.
void DownloadDialog::aggiungi_fondo(const QString& testo_scarica)
{
    lbl_stato = etichetta_testo(QString(), 10);
    lbl_stato->setObjectName(QStringLiteral("lbl_stato"));
    m_layout->addWidget(lbl_stato);
    progress = new QProgressBar(this);
    progress->setTextVisible(false);
    // The bar is 60 pixels narrower than the window: 420 for a window 480 wide, 440 for one 500
    // wide.
    progress->setFixedSize(width() - 60, 14);
    progress->setRange(0, 100);
    progress->setValue(0);
    m_layout->addWidget(progress);
    m_layout->addStretch(1);
    auto* riga = new QHBoxLayout;
    btn_scarica = new QPushButton(testo_scarica, this);
    btn_scarica->setObjectName(QStringLiteral("btn_scarica"));
    btn_scarica->setFixedHeight(38);
    btn_scarica->setStyleSheet(
        foglio_pulsante(false, uguale("#276749"), uguale("#2F855A"), uguale("#FFFFFF"), 13, 4, true));
    // The virtual call is resolved at the click, when the object is fully built, so it reaches the
    // subclass even though the connection is made in the base class.
    connect(btn_scarica, &QPushButton::clicked, this, [this] { _scarica(); });
    auto* annulla = new QPushButton(T("cl_annulla"), this);
    annulla->setObjectName(QStringLiteral("btn_annulla"));
    annulla->setFixedSize(100, 38);
    annulla->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
    // This button is left out of what blocca disables, because it has to stay usable while a run
    // goes on.
    connect(annulla, &QPushButton::clicked, this, &DownloadDialog::annulla_o_chiudi);
    riga->addWidget(btn_scarica, 1);
    riga->addWidget(annulla);
    m_layout->addLayout(riga);
}

void DownloadDialog::stato(const QString& testo, const char* colore)
{
    lbl_stato->setText(testo);
    lbl_stato->setStyleSheet(foglio_etichetta(tema_scuro(), uguale(colore), 10));
}

// Callers ask for the date before inizio, so a date that cannot be read leaves the window unlocked
// and no request started.
std::optional<QString> DownloadDialog::data_digitata(const char* formato)
{
    auto d = conferme::normalizza_data_download(entry_data->text().trimmed(), QString::fromLatin1(formato));
    if (!d)
        prompts().warning(this, T("attenzione"), T("dl_data_non_valida", {{"msg", entry_data->text().trimmed()}}));
    return d;
}

void DownloadDialog::inizio(const QString& testo)
{
    stato(testo, "#718096");
    blocca();
}

// Kept apart from inizio because each merge round locks the inputs again, after esito_valido has
// released them, and must leave the text of the status line alone.
void DownloadDialog::blocca()
{
    btn_scarica->setEnabled(false);
    for (QWidget* w : std::as_const(m_durante))
        w->setEnabled(false);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage, as the length of the run is
    // not known.
    progress->setRange(0, 0);
}

// Undoes blocca and also sets the bar back to 0, so a caller that wants to show a full bar has to
// set 100 after this call.
void DownloadDialog::fine()
{
    progress->setRange(0, 100);
    progress->setValue(0);
    btn_scarica->setEnabled(true);
    for (QWidget* w : std::as_const(m_durante))
        w->setEnabled(true);
}

// Static on purpose of use: it runs on the worker and works from its arguments alone, so it does
// not touch a window that may be closing. A failed or empty reply skips the reading and comes back
// with no records and a mark count of 0.
DownloadDialog::Scaricato DownloadDialog::leggi(net::EsitoDownload e, const Lettura& come)
{
    Scaricato out;
    // Relaxed order is enough, since the flag says no more than "stop" and no other data is handed
    // over through it.
    const auto fermato = [&come] { return come.fermo->load(std::memory_order_relaxed); };
    if (e.ok && !e.adif.isEmpty() && !fermato()) {
        try {
            // The reader counts the record marks as it goes: the text is read once.
            adif::Sorveglianza sorv;
            // A plain pointer is enough here: the caller's Lettura owns the flag and outlives this
            // call.
            sorv.fermo = come.fermo.get();
            sorv.passo = come.passo;
            // Field names come out in small letters, whatever case the service writes.
            out.record = adif::leggi_adif_sicuro(e.adif, &sorv);
            out.eor = sorv.marche_eor;
            e.adif.clear(); // the records are all that is used of the text, which may run to many MB
            if (!come.campo_date.isEmpty() && !fermato())
                out.conferme = std::make_shared<const conferme::Conferme>(out.record, come.campo_date, come.oggi,
                                                                            come.fermo.get());
            if (come.non_confermati && !fermato())
                out.non_confermati = conferme::non_confermati(out.record, come.fermo.get());
        } catch (const adif::LetturaFermata&) {
            // Caught apart from other exceptions, so that a stop asked for by the user is shown as
            // a cancellation and not as a reading error.
            out.fermato = true;
        } catch (const std::exception& ex) {
            out.errore_lettura = QString::fromStdString(ex.what());
        }
    }
    // Looked at once more because the flag can go up after the last look inside the block, when
    // complete results already exist. They are dropped too, so a stopped run does not hand over a
    // part of them.
    if (fermato()) {
        // Nobody waits for these: the worker ends now, and the pool frees them.
        out.fermato = true;
        libera_altrove(std::exchange(out.record, {}), std::exchange(out.conferme, {}), std::exchange(out.non_confermati, {}));
    }
    // Covers the paths that never reached the clearing after the reading, such as a failed request
    // or a stop, so the text does not travel to the UI thread.
    e.adif.clear();
    out.esito = std::move(e);
    return out;
}

void DownloadDialog::avvia_download(Richiesta richiesta, std::function<void()> annulla_client, Lettura lettura,
                                    std::function<void(const Scaricato&)> dopo)
{
    // Copied on the UI thread, so the worker uses its own copy and does not read a member of the
    // window.
    lettura.passo = passo_lettura;
    // Has to be taken before lettura is moved into the worker's function. The cancel function and
    // the worker then share one flag, and raising it reaches both the request and the reading.
    const std::shared_ptr<std::atomic<bool>> fermo = lettura.fermo;
    m_lavoro.avvia<Scaricato>(
        [richiesta = std::move(richiesta), lettura = std::move(lettura)] {
            // The check of a long reply for the password looks at the same stop as the reading.
            const std::function<bool()> fermato = [&lettura] {
                if (lettura.passo)
                    lettura.passo();
                return lettura.fermo->load(std::memory_order_relaxed);
            };
            // The request has ended before the reading starts; both are given the same stop, so
            // one Cancel is enough whichever of the two is under way.
            return leggi(richiesta(fermato), lettura);
        },
        [dopo = std::move(dopo)](Scaricato s) {
            // The handler borrows the result, which is given away for freeing right after. A
            // handler that needs something later has to take its own share, as unisci does with
            // the keyed report.
            dopo(s);
            libera_altrove(std::move(s.record), std::move(s.conferme), std::move(s.non_confermati));
        },
        [fermo, annulla_client = std::move(annulla_client)] {
            // The flag goes up before the client is told, so the worker already finds it set when
            // the broken-off request returns.
            fermo->store(true);
            annulla_client();
        });
}

// Releases the inputs in every case, success included, so a merge that follows has to lock them
// again. Cancellation is tested before failure, because a request that was broken off may also
// come back as not ok and would then raise an error box.
bool DownloadDialog::esito_valido(const Scaricato& s, const char* chiave_errore)
{
    fine();
    if (m_lavoro.annullato() || s.esito.annullato || s.fermato) {
        stato(T("dl_annullato"), "#718096");
        return false;
    }
    if (!s.esito.ok) {
        stato(QStringLiteral("✗ Errore"), "#E53E3E");
        prompts().error(this, T("errore"), T(chiave_errore, {{"msg", s.esito.msg}}));
        return false;
    }
    return true;
}

// During a download there is no m_unione and the worker is told to stop. While the merge is on the
// worker both branches act. Between two slices of the copy no worker runs: the flag alone is set,
// the window stays open, and the next slice ends the merge.
void DownloadDialog::annulla_o_chiudi()
{
    if (m_unione)
        m_unione->annullato = true;
    if (m_lavoro.in_corso())
        m_lavoro.annulla();
    else if (!m_unione)
        close();
}

void DownloadDialog::done(int r)
{
    // Closed while a download goes on (title bar, Escape, the program's end): the request ends
    // and its outcome is dropped with the window.
    m_lavoro.annulla();
    // A merge under way ends with it: the copy of the log made so far and the keyed report are
    // freed on the pool's thread (the worker, if one runs, has its own share of the report).
    if (m_unione) {
        // Has to be set before the copy is emptied: a slice still waiting in the event loop then
        // ends the merge instead of going on with an emptied copy.
        m_unione->annullato = true;
        libera_altrove(std::exchange(m_unione->copia, {}), std::exchange(m_unione->conferme, {}));
    }
    QDialog::done(r);
}

void DownloadDialog::unisci(std::shared_ptr<const conferme::Conferme> c, const QString& campo_rcvd,
                            const QString& campo_date, bool riduci, std::function<void(const conferme::EsitoMerge&)> poi)
{
    // From here until fine_unione clears it, this pointer makes in_corso() true, also in the turns
    // when no worker is running.
    m_unione = std::make_shared<Unione>();
    m_unione->conferme = std::move(c);
    m_unione->rcvd = campo_rcvd;
    m_unione->date = campo_date;
    m_unione->riduci = riduci;
    m_unione->poi = std::move(poi);
    unisci_giro(m_unione);
}

void DownloadDialog::unisci_giro(std::shared_ptr<Unione> u)
{
    blocca();
    // A log that changed under three runs in a row (contacts arriving all the while) is
    // merged here, on the log as it is.
    constexpr int kGiri = 3;
    // Rounds 1, 2 and 3 go to the worker; the fourth finds 4 > 3 and merges here on the UI thread,
    // which puts an end to the repetitions.
    if (++u->giri > kGiri) {
        conferme::EsitoMerge m = app_ref->_merge_download_in_log(*u->conferme, u->rcvd, u->date);
        // On the other path unisci_su_copia is given the same switch, so the callback finds the
        // reduced list filled whichever way the merge was made.
        if (u->riduci)
            m.non_abbinati_ridotti = conferme::riduci_duplicati(m.non_abbinati);
        app_ref->_aggiorna_tree();
        fine_unione(u, &m);
        return;
    }
    // Each round copies from the first record again, since slices of an older state of the log
    // cannot be joined to newer ones.
    u->copia = {};
    copia_avanti(u);
}

void DownloadDialog::copia_avanti(std::shared_ptr<Unione> u)
{
    // The log is copied a slice per turn of the event loop, the records being read where they
    // lie scattered in memory (reading them on the worker would race with the UI thread's
    // changes); a change between slices makes the copy fail its check at the end.
    if (u->annullato) {
        fine_unione(u, nullptr);
        return;
    }
    if (!copia_log_per_un_giro(app_ref->qsos_caricati, u->copia)) {
        // Going back to the event loop lets clicks, Cancel among them, be handled between slices.
        // With the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, u] { copia_avanti(u); });
        return;
    }
    lavora(u);
}

void DownloadDialog::lavora(std::shared_ptr<Unione> u)
{
    // The worker's lambda is not mutable, so a copy captured directly would be const there; behind
    // a shared pointer its contents can be moved out without copying the log a second time.
    auto copia = std::make_shared<CopiaLog>(std::exchange(u->copia, {}));
    // A new flag for each round, shared by the worker and the cancel function.
    auto fermo = std::make_shared<std::atomic<bool>>(false);
    m_lavoro.avvia<std::shared_ptr<conferme::MergeSuCopia>>(
        [c = u->conferme, rcvd = u->rcvd, date = u->date, riduci = u->riduci, copia, fermo, passo = passo_unione] {
            if (passo)
                passo();
            return std::make_shared<conferme::MergeSuCopia>(
                conferme::unisci_su_copia(std::move(*copia), *c, rcvd, date, fermo.get(), riduci));
        },
        [this, u](std::shared_ptr<conferme::MergeSuCopia> m) {
            // What the copies hold (the log's old contents by now, or a whole copy of it) is
            // freed on the pool's thread once the grid is refreshed: freeing 100,000 records
            // elsewhere slows every allocation here meanwhile.
            if (m_lavoro.annullato() || u->annullato || m->esito.fermato) {
                libera_altrove(std::move(m));
                fine_unione(u, nullptr);
                return;
            }
            // A refusal means the result no longer fits the log, so a new round starts from a new
            // copy; unisci_giro limits how often.
            if (!app_ref->_adotta_merge(*m)) {
                libera_altrove(std::move(m));
                unisci_giro(u);
                return;
            }
            // The grid is shown anew at the next turn of the event loop (by the main window,
            // should this window go first), the summary at the one after.
            QTimer::singleShot(0, app_ref, [app = app_ref, d = QPointer<DownloadDialog>(this), u, m]() mutable {
                app->_aggiorna_tree();
                if (d)
                    QTimer::singleShot(0, d, [d, u, m]() mutable {
                        // Taken out before the rest of m is given away for freeing, because the
                        // summary still needs it. fine_unione uses the pointer during the call
                        // only.
                        const conferme::EsitoMerge esito = std::move(m->esito);
                        libera_altrove(std::move(m));
                        d->fine_unione(u, &esito);
                    });
                else
                    libera_altrove(std::move(m));
            });
        },
        [fermo] { fermo->store(true); });
}

void DownloadDialog::fine_unione(std::shared_ptr<Unione> u, const conferme::EsitoMerge* m)
{
    // Cleared before the callback runs, because that opens message boxes and closes the window,
    // and neither should find a merge under way. The parameter u keeps the shared data alive until
    // the end of this method.
    m_unione.reset();
    fine();
    libera_altrove(std::move(u->conferme));
    if (!m) {
        stato(T("dl_annullato"), "#718096");
        return;
    }
    const auto poi = std::move(u->poi);
    poi(*m);
}

void DownloadDialog::riepilogo(QWidget* sopra, const conferme::EsitoMerge& m, int scaricati, const QsoList& da_salvare,
                               const QString& sorgente)
{
    // Matched records are those downloaded less those without a match, counted before any
    // reduction. With 120 downloaded, 8 unmatched and those reduced to 5, the text gives 112
    // matched and 5 to save.
    const QString abbinati = QString::number(scaricati - m.non_abbinati.size());
    const QString aggiornati = QString::number(m.aggiornati);
    if (m.non_abbinati.isEmpty()) {
        prompts().info(sopra, T("dl_merge_titolo"), T("dl_merge_tutti_ok", {{"n", abbinati}, {"ok", aggiornati}}));
        return;
    }
    if (prompts().ask_yes_no(sopra, T("dl_merge_titolo"),
                             T("dl_merge_riepilogo",
                               {{"n", abbinati}, {"ok", aggiornati}, {"no", QString::number(da_salvare.size())}})))
        app_ref->_salva_non_match(sopra, da_salvare, sorgente);
}

// ---------------------------------------------------------------------------------------------
// LoTW

LotwDownloadDialog::LotwDownloadDialog(LudranoApp* parent, const QString& lw_user, const QString& lw_pass,
                                       const QString& default_call)
    : DownloadDialog(parent, T("lwd_titolo"), QStringLiteral("📡"), lw_user, QSize(480, 380)),
      downloader(std::make_unique<net::LotwDownloader>(lw_user, lw_pass))
{
    aggiungi_data(T("lwd_dal"), T("dv_ph_2024_data"));
    m_layout->addWidget(etichetta_testo(T("lwd_call"), 10));
    entry_call = new QLineEdit(this);
    entry_call->setObjectName(QStringLiteral("entry_call"));
    entry_call->setFixedWidth(160);
    // The field starts out filled with default_call, so the placeholder is seen when that is empty
    // or once the user clears the field.
    entry_call->setPlaceholderText(default_call.isEmpty() ? QStringLiteral("es. QX0VEK") : default_call);
    entry_call->setText(default_call);
    m_layout->addWidget(entry_call);
    aggiungi_fondo(T("lwd_scarica_btn"));
}

void LotwDownloadDialog::_scarica()
{
    // The disabled button does not protect against direct calls, as this method is public;
    // in_corso() also covers the merge after the download.
    if (in_corso())
        return;
    if (app_ref->qsos_caricati.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("dl_nessun_log"));
        return;
    }
    const auto data = data_digitata("lotw");
    if (!data)
        return;
    inizio(T("lwd_in_corso"));
    // One downloader serves all the runs of this window, also after annulla(), so it is made ready
    // again before each request.
    downloader->riprendi();
    Lettura lettura;
    // Naming this field is what makes the worker key the records for the merge; left empty, no
    // keyed report is built.
    lettura.campo_date = QStringLiteral("lotw_qslrdate");
    lettura.oggi = adesso().toUTC().date();
    // The inputs are copied here, so the worker does not touch the widgets. The shared pointer
    // keeps the client alive if the window is destroyed during the request.
    avvia_download([dl = downloader, data = *data, call = entry_call->text().trimmed()](const auto& fermato) {
                       return dl->download(data, call, fermato);
                   },
                   [dl = downloader] { dl->annulla(); }, std::move(lettura), [this](const Scaricato& s) { dopo_download(s); });
}

void LotwDownloadDialog::dopo_download(const Scaricato& s)
{
    if (!esito_valido(s, "lwd_err"))
        return;
    // An empty report is no reason to close: the window stays open, so another date or callsign
    // can be tried.
    if (s.eor == 0) {
        stato(QStringLiteral("⚠ 0 QSO"), "#F6AD55");
        prompts().warning(this, T("attenzione"), T("lwd_vuoto"));
        return;
    }
    stato(QStringLiteral("✓ %1 QSO scaricati").arg(s.eor), "#48BB78");
    if (!s.errore_lettura.isEmpty()) {
        prompts().error(this, T("errore"), s.errore_lettura);
        close();
        return;
    }
    // The log as it is when the merge is taken in: records removed meanwhile are not touched.
    const int scaricati = static_cast<int>(s.record.size());
    // The callback runs in a later turn, when s is gone, so it captures the plain number and not
    // the records. With false the unmatched records are offered for saving unreduced.
    unisci(s.conferme, QStringLiteral("lotw_qsl_rcvd"), QStringLiteral("lotw_qslrdate"), false,
           [this, scaricati](const conferme::EsitoMerge& m) {
               progress->setValue(100);
               riepilogo(this, m, scaricati, m.non_abbinati, QStringLiteral("lotw"));
               close();
           });
}

// ---------------------------------------------------------------------------------------------
// eQSL

EqslDownloadDialog::EqslDownloadDialog(LudranoApp* parent, const QString& eq_user, const QString& eq_pass,
                                       const QString& eq_qth)
    : DownloadDialog(parent, T("eqd_titolo"), QStringLiteral("📨"), eq_user, QSize(500, 400)),
      downloader(std::make_unique<net::EqslDownloader>(eq_user, eq_pass, eq_qth))
{
    aggiungi_data(T("eqd_dal"), T("dv_ph_20240101"));
    m_ultima = _carica_ultima_data();
    // The stored date becomes the proposed starting point, and the user can still change or clear
    // it.
    if (!m_ultima.isEmpty())
        entry_data->setText(m_ultima);
    lbl_ultima = etichetta_testo(_lbl_ultima_data(), 9, "#90CDF4");
    lbl_ultima->setObjectName(QStringLiteral("lbl_ultima"));
    m_layout->addWidget(lbl_ultima);
    m_layout->addWidget(etichetta_testo(T("cm_modalita"), 10));
    rb_merge = new QRadioButton(T("dv_scarica_merge"), this);
    rb_merge->setObjectName(QStringLiteral("rb_merge"));
    // Radio buttons with the same parent exclude each other, so reading rb_unconf alone tells
    // which of the two modes is chosen.
    rb_merge->setChecked(true);
    rb_unconf = new QRadioButton(T("dv_solo_unconf"), this);
    rb_unconf->setObjectName(QStringLiteral("rb_unconf"));
    m_durante = {rb_merge, rb_unconf};
    m_layout->addWidget(rb_merge);
    m_layout->addWidget(rb_unconf);
    aggiungi_fondo(T("eqd_scarica_btn"));
}

QString EqslDownloadDialog::_carica_ultima_data()
{
    return testo_profilo(app_ref->_profilo_attivo_completo(), "eqsl_last_download").trimmed();
}

QString EqslDownloadDialog::_lbl_ultima_data() const
{
    return m_ultima.isEmpty() ? QStringLiteral("Nessuno scaricamento precedente registrato")
                              : QStringLiteral("Ultimo scaricamento: ") + m_ultima;
}

void EqslDownloadDialog::_salva_ultima_data(const QString& data_str)
{
    // Through the one profiles writer: the credentials stay in their store, never in the file.
    app_ref->_scrivi_chiavi_profilo_attivo({{"eqsl_last_download", data_str.toStdString()}});
}

void EqslDownloadDialog::_scarica()
{
    if (in_corso())
        return;
    const bool unconf = rb_unconf->isChecked();
    // Listing the unconfirmed records merges nothing, so that mode also works with no log open.
    if (!unconf && app_ref->qsos_caricati.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("dl_nessun_log"));
        return;
    }
    const auto data = data_digitata("adif");
    if (!data)
        return;
    inizio(T("eqd_in_corso"));
    downloader->riprendi();
    Lettura lettura;
    // The worker prepares one result or the other: records keyed for the merge, or the list of
    // unconfirmed ones. The mode and the date travel with the callback, so the outcome is handled
    // as it was asked for.
    if (!unconf)
        lettura.campo_date = QStringLiteral("eqsl_qslrdate");
    lettura.non_confermati = unconf;
    lettura.oggi = adesso().toUTC().date();
    avvia_download([dl = downloader, data = *data](const auto& fermato) { return dl->download(data, fermato); },
                   [dl = downloader] { dl->annulla(); },
                   std::move(lettura), [this, unconf, data = *data](const Scaricato& s) { dopo_download(s, unconf, data); });
}

void EqslDownloadDialog::dopo_download(const Scaricato& s, bool unconf, const QString& data)
{
    if (!esito_valido(s, "eqd_err"))
        return;
    const qsizetype n = s.eor;
    if (n == 0) {
        stato(QStringLiteral("⚠ 0 QSO"), "#F6AD55");
        prompts().warning(this, T("attenzione"), T("eqd_vuoto"));
        return;
    }
    // When a merge follows, blocca turns the full bar back into a busy one.
    progress->setValue(100);
    stato(QStringLiteral("✓ %1 QSO scaricati").arg(n), "#48BB78");

    LudranoApp* app = app_ref;
    // Read before any close(), and later copied into the callback, which runs after this method
    // has returned.
    const json::Ordered profilo = app->_profilo_attivo_completo();
    const QString user = testo_profilo(profilo, "eqsl_username").trimmed();
    const QString pass = testo_profilo(profilo, "eqsl_password").trimmed();
    try {
        if (!s.errore_lettura.isEmpty())
            throw std::runtime_error(s.errore_lettura.toStdString());
        const QsoList& scaricati = s.record;
        // The date is stored once the download has been read, not before.
        _salva_ultima_data(data.isEmpty() ? adesso().toLocalTime().date().toString(u"yyyyMMdd") : data);
        // Record marks were counted but no record came out of the text, so there is nothing to
        // merge or to review.
        if (scaricati.isEmpty()) {
            prompts().warning(this, T("attenzione"), T("eqd_vuoto"));
            close();
            return;
        }
        if (unconf) {
            // Picked out and reduced on the worker.
            const QsoList& non_confermati = s.non_confermati;
            // The list belongs to s, which the caller holds until this method returns, so closing
            // the window does not take it away. What opens next gets the main window as parent,
            // not this one.
            close();
            if (non_confermati.isEmpty())
                prompts().info(app, QStringLiteral("Nessun unconfirmed"),
                               QStringLiteral("Tutti i %1 QSO risultano già confermati.").arg(n));
            else
                (new EqslUnconfirmedDialog(app, non_confermati, user, pass))->show();
            return;
        }
        // The log as it is when the merge is taken in: records removed meanwhile are not touched.
        const int n_scaricati = static_cast<int>(scaricati.size());
        // With true the worker also reduces the unmatched records. The callback runs in a later
        // turn, outside this try block, and so captures values and nothing from s.
        unisci(s.conferme, QStringLiteral("eqsl_qsl_rcvd"), QStringLiteral("eqsl_qslrdate"), true,
               [this, app, n_scaricati, user, pass](const conferme::EsitoMerge& m) {
                   // Deletion waits until control is back in the event loop that is running now,
                   // so the member call to riepilogo still works while its message box is open.
                   close();
                   if (m.non_abbinati.isEmpty()) {
                       riepilogo(app, m, n_scaricati, {}, QStringLiteral("eqsl"));
                       return;
                   }
                   // Reduced on the worker.
                   const QsoList& ridotti = m.non_abbinati_ridotti;
                   // The review window that follows offers its own saving of these records.
                   riepilogo(app, m, n_scaricati, ridotti, QStringLiteral("eqsl"));
                   (new EqslUnconfirmedDialog(app, ridotti, user, pass))->show();
               });
    } catch (const std::exception& ex) {
        prompts().error(app, T("errore"), QString::fromStdString(ex.what()));
        close();
    }
}

} // namespace ludrano
