// Station profiles: the main window's side of the profiles file.

#include "gui/main_window.h"

#include "config.h"
#include "core/profili.h"
#include "gui/prompts.h"
#include "gui/tema.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTimer>

namespace ludrano {

// Carries the profiles between the archive and the main window, and tells the operator how writes
// went. Writes passed to scrivi_profili can be retried once after an unreadable file is set aside,
// and end in esito_profili, which shows the messages. The last-log path and the active profile's
// keys go through imposta_chiavi instead, and their failures are handed back to the caller. The
// rest applies a profile to the window and holds back closing while writes are still waiting.
json::Ordered LudranoApp::_carica_profili()
{
    return m_archivio->carica().profili;
}

namespace {

// The once-per-run notice about the credential store that a profiles write carries.
QString avviso_credenziali(const EsitoScrittura& e)
{
    // One line says what became of the credentials, a second is added if secrets are in clear, and
    // the last gives the wait or the reason. A mute store with session credentials and
    // secondi_muto 5 gives prof_cred_muto, then prof_cred_attesa with s = 5.
    QStringList righe;
    if (e.credenziali_di_sessione)
        righe << T(e.portachiavi_muto ? "prof_cred_muto" : "prof_cred_rifiutate");
    else
        righe << T(e.portachiavi_muto ? "prof_cred_guasto" : "prof_cred_non_disponibile");
    if (e.segreti_in_chiaro)
        righe << T("prof_cred_in_chiaro");
    if (e.portachiavi_muto) {
        righe << T("prof_cred_attesa", {{"s", e.secondi_muto}});
    } else if (!e.errore_credenziali.isEmpty()) {
        QString perche = e.errore_credenziali;
        // Indexing the first character is valid only because the branch has ruled out an empty
        // string.
        perche[0] = perche[0].toUpper();
        righe << T("prof_cred_motivo", {{"err", perche}});
    }
    return righe.join(u'\n');
}

} // namespace

// The credential notice comes before the outcome and does not change it: a successful write can
// warn and still return true. Without a parent widget the messages go over the main window.
bool LudranoApp::esito_profili(const EsitoScrittura& e, QWidget* sopra)
{
    if (e.avviso_credenziali)
        prompts().warning(sopra ? sopra : this, T("attenzione"), avviso_credenziali(e));
    if (e.ok())
        return true;
    prompts().error(sopra ? sopra : this, QStringLiteral("Errore"),
                    QStringLiteral("Impossibile salvare profili:\n") + e.errore);
    return false;
}

// True means closing may go on now. False means it was cancelled, or that a wait has begun which
// calls close() itself when it ends; by then m_portachiavi_lasciato is set, so asking again
// returns true at once.
bool LudranoApp::_lascia_portachiavi()
{
    const int n = m_archivio->scritture_in_attesa();
    if (n == 0 || m_portachiavi_lasciato)
        return true;
    // Whole seconds for the message only: 4500 ms would be told as 4, while the timer below keeps
    // the full time.
    const int secondi = tempi.attesa_portachiavi_chiusura_ms / 1000;
    const std::optional<bool> attendi =
        prompts().ask_yes_no_cancel(this, T("attenzione"), T("prof_cred_chiusura", {{"n", n}, {"s", secondi}}));
    if (!attendi) {
        m_log_lasciato.reset();
        return false;
    }
    if (!*attendi) {
        m_portachiavi_lasciato = true;
        return true;
    }
    // The loop stays live meanwhile: the store's answers come through it.
    auto* attesa = new QProgressDialog(T("prof_cred_chiusura_attesa", {{"n", n}}), T("prof_cred_chiudi_ora"), 0, 0, this);
    attesa->setObjectName(QStringLiteral("attesa_portachiavi"));
    attesa->setWindowTitle(T("attenzione"));
    attesa->setWindowModality(Qt::ApplicationModal);
    // With the automatic close and reset off, the dialog's end is left to chiudi.
    attesa->setAutoClose(false);
    attesa->setAutoReset(false);
    attesa->setMinimumDuration(0);
    attesa->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the three ways the wait can end: the button, the timeout and the writes being
    // done. The first to arrive closes; the others find it true and return.
    auto finito = std::make_shared<bool>(false);
    QPointer<QProgressDialog> finestra(attesa);
    // The flag must be set before finestra->close(), because closing a QProgressDialog emits
    // canceled, which calls chiudi again.
    const auto chiudi = [this, finito, finestra, secondi](bool scaduta) {
        if (std::exchange(*finito, true))
            return;
        const int restano = m_archivio->scritture_in_attesa();
        if (finestra)
            finestra->close();
        m_portachiavi_lasciato = true;
        // Only a timeout with writes still pending is worth a warning; if the last one landed just
        // in time, restano is 0 and closing is silent.
        if (scaduta && restano > 0)
            prompts().warning(this, T("attenzione"), T("prof_cred_chiusura_scaduta", {{"n", restano}, {"s", secondi}}));
        close();
    };
    connect(attesa, &QProgressDialog::canceled, this, [chiudi] { chiudi(false); });
    // The dialog is the timer's context, so the timeout dies with it.
    QTimer::singleShot(tempi.attesa_portachiavi_chiusura_ms, attesa, [chiudi] { chiudi(true); });
    m_archivio->quando_scritte(attesa, [chiudi] { chiudi(false); });
    attesa->show();
    return false;
}

// The callback may run twice, so it must be repeatable. The second run comes only if the file was
// unreadable, the operator agreed and setting it aside succeeded; otherwise the first outcome is
// reported.
bool LudranoApp::scrivi_profili(const std::function<EsitoScrittura()>& scrittura, QWidget* sopra)
{
    QWidget* su = sopra ? sopra : this;
    EsitoScrittura e = scrittura();
    if (e.file_illeggibile && prompts().ask_yes_no(su, T("attenzione"), T("prof_illeggibile_msg", {{"err", e.errore}}))) {
        try {
            const QString messo = m_archivio->metti_da_parte();
            prompts().info(su, T("attenzione"), T("prof_messo_da_parte", {{"path", messo}}));
            e = scrittura();
        } catch (const std::exception& ex) {
            // e still holds the first, failed outcome here, so the exception's text is added to
            // that error and both are shown.
            e.errore += u'\n' + QString::fromUtf8(ex.what());
        }
    }
    return esito_profili(e, sopra);
}

bool LudranoApp::_salva_profili(const json::Ordered& profili)
{
    return scrivi_profili([&] { return m_archivio->salva_profili(profili); });
}

bool LudranoApp::_imposta_default(const QString& nome)
{
    return scrivi_profili([&] { return m_archivio->imposta_default(nome); });
}

void LudranoApp::_avvisa_solo_sessione(QWidget* sopra)
{
    prompts().info(sopra ? sopra : this, QStringLiteral("Nessun profilo attivo"),
                   QStringLiteral("La disposizione verrà applicata solo a questa sessione\n"
                                  "(crea/seleziona un profilo per renderla permanente)."));
}

void LudranoApp::_applica_profilo(const json::Ordered& profilo)
{
    const ProfiloDaApplicare a = da_applicare(profilo, tema_scuro() ? QStringLiteral("Dark") : QStringLiteral("Light"));
    entry_owner->setText(a.callsign);
    entry_details->setText(a.locator);
    // An empty name means no active profile, kept as nullopt rather than as an empty string.
    profilo_attivo = a.nome.isEmpty() ? std::nullopt : std::optional<QString>(a.nome);
    btn_profili->setText(a.testo_btn_profili);
    if (a.lingua)
        _set_lingua(*a.lingua);
    if (a.tema)
        _set_tema(*a.tema);
    _imposta_colora_righe(a.colora_righe);
    if (!qsos_caricati.isEmpty())
        _aggiorna_tree();
}

void LudranoApp::_imposta_colora_righe(bool on)
{
    var_colora_righe = on;
    if (auto* a = menuBar()->findChild<QAction*>(QStringLiteral("menu_colora_righe"))) {
        // The menu only mirrors the value set above; the blocker keeps setChecked from triggering
        // the action's handlers.
        const QSignalBlocker muto(a);
        a->setChecked(on);
    }
}

// Returns the text for the caller to show, or nothing. Nothing covers both a write without notices
// and the case where no profile is there to hold the path.
std::optional<QString> LudranoApp::_salva_ultimo_log_path(const QString& path)
{
    // The log's own profile wins over the active one: a log tied to A is still recorded under A
    // after switching to B.
    const std::optional<QString> profilo = m_profilo_del_log ? m_profilo_del_log : profilo_attivo;
    if (!profilo || profilo->isEmpty())
        return std::nullopt;
    json::Ordered chiavi = json::Ordered::object();
    chiavi["ultimo_log_path"] = path.toStdString();
    const EsitoScrittura e = m_archivio->imposta_chiavi(*profilo, chiavi);
    // The credential store's notice, when this write is the run's first to learn it, is told
    // with the failure (as esito_profili words it), after the caller's busy cursor.
    const std::optional<QString> avviso =
        e.avviso_credenziali ? std::optional<QString>(avviso_credenziali(e)) : std::nullopt;
    if (!e.ok()) {
        const QString fallita = T("ultimo_log_non_registrato",
                                  {{"f", QFileInfo(path).fileName()}, {"prof", *profilo}, {"err", e.errore}});
        return avviso ? fallita + QStringLiteral("\n\n") + *avviso : fallita;
    }
    // A log that came with no profile now belongs to the one that reopens it.
    m_profilo_del_log = profilo;
    return avviso;
}

// Keeps the open log tied to its profile across a rename. With no new name the tie is dropped, and
// the next path is saved under the active profile.
void LudranoApp::_profilo_rinominato(const QString& vecchio, const std::optional<QString>& nuovo)
{
    if (m_profilo_del_log == vecchio)
        m_profilo_del_log = nuovo;
}

LudranoApp::EsitoProfilo LudranoApp::_scrivi_chiavi_profilo_attivo(const nlohmann::ordered_json& chiavi)
{
    EsitoProfilo e;
    if (!profilo_attivo || !profilo_dal_file(profili_path, *profilo_attivo))
        return e;
    e.profilo_presente = true;
    const EsitoScrittura r = m_archivio->imposta_chiavi(*profilo_attivo, chiavi);
    if (r.avviso_credenziali) {
        // Only the credential store's notice: the caller tells a failure in its own words.
        EsitoScrittura avviso = r;
        // Only the copy's state is changed; r keeps the real outcome for the check below.
        avviso.stato = EsitoScrittura::Stato::NienteDaScrivere;
        esito_profili(avviso, QApplication::activeModalWidget());
    }
    if (!r.ok())
        e.errore = r.errore;
    return e;
}

} // namespace ludrano
