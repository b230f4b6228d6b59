// The openers of the QSL, on-line, station and satellite tools: each refuses, with its own
// message, what its tool cannot work without (an empty log, missing profile settings).

#include "gui/main_window.h"

#include "config.h"
#include "core/profili.h"
#include "core/file_atomico.h"
#include "gui/dialogs/dottore_sat.h"
#include "gui/dialogs/dxcluster_window.h"
#include "gui/dialogs/qsl_designer.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/dialogs/satellite.h"
#include "gui/dialogs/download_dialogs.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/lavoro_in_corso.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "platform/opener.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>

#include <thread>

namespace ludrano {

namespace {

// Trimming makes a setting that holds only spaces count as empty, so _config_servizio treats it as
// missing.
QString testo(const json::Ordered& profilo, const char* chiave)
{
    return testo_profilo(profilo, chiave).trimmed();
}

} // namespace

// Without an active profile the result is an empty object rather than an error, so callers can
// look up keys without a branch of their own.
json::Ordered LudranoApp::_profilo_attivo_completo()
{
    if (!profilo_attivo || profilo_attivo->isEmpty())
        return json::Ordered::object();
    return m_archivio->carica_profilo(*profilo_attivo);
}

// Checks the log first and the settings after it, and shows at most one warning per call. Nothing
// is returned after a refusal. Otherwise the map holds every key asked for, and only the optional
// ones, or a callsign that is not mandatory, can be empty.
std::optional<LudranoApp::ConfigServizio> LudranoApp::_config_servizio(const Servizio& s)
{
    // The test is on the whole loaded log, not on the filtered view, so a filter that matches
    // nothing does not cause this refusal.
    if (s.serve_log && qsos_caricati.isEmpty()) {
        prompts().warning(this, s.titolo_fisso ? QStringLiteral("Attenzione") : T("attenzione"), T("warn_carica_prima"));
        return std::nullopt;
    }
    const json::Ordered profilo = _profilo_attivo_completo();
    ConfigServizio c;
    bool completo = true;
    // The loop does not stop at the first gap, as a single warning covers them all. With an e-mail
    // filled in and a password of two spaces, completo is true after the first key and false after
    // the second.
    for (const char* k : s.obbligatorie) {
        c[QString::fromLatin1(k)] = testo(profilo, k);
        completo = completo && !c[QString::fromLatin1(k)].isEmpty();
    }
    // Optional values are stored even when empty and never touch completo, so a gap here goes on
    // to the dialog as empty text.
    for (const char* k : s.facoltative)
        c[QString::fromLatin1(k)] = testo(profilo, k);
    // The station callsign comes from the profile, else from the sidebar.
    if (s.callsign) {
        QString call = testo(profilo, "callsign");
        // The sidebar counts only when the trimmed profile value is empty. Letter case is left as
        // typed, unlike in the QSL card openers, which convert to upper case.
        if (call.isEmpty())
            call = entry_owner->text().trimmed();
        c[QStringLiteral("callsign")] = call;
        // An empty callsign refuses the service only if it is marked mandatory: the Club Log
        // upload stops here, while the QO-100 upload and the LoTW download go on with an empty
        // one.
        completo = completo && (!s.callsign_obbligatorio || !call.isEmpty());
    }
    // Callers that pass a null no_config ask for no keys and no callsign, so completo stays true
    // for them and the null text key is never looked up. Adding a required key there needs a
    // message too.
    if (!completo) {
        prompts().warning(this, T("attenzione"), T(s.no_config));
        return std::nullopt;
    }
    return c;
}

namespace {

// Opens a service window modal to the application; the opener returns at once.
void mostra(QDialog* d)
{
    d->show();
    in_primo_piano(d);
}

// A command's window of that kind still open (its run may be going) is raised, not opened twice.
template <typename D>
bool rialza(QWidget* app)
{
    // Only direct children are searched, so a dialog is found again only if it was created with
    // the main window as its parent.
    for (D* d : app->findChildren<D*>(Qt::FindDirectChildrenOnly)) {
        bool aperta = false;
        // The choice is made at compile time for each dialog type: one that has chiusa() is asked
        // that, so it can count as open while hidden, and the others are judged by visibility. A
        // closed dialog that still exists is passed over.
        if constexpr (requires { d->chiusa(); })
            aperta = !d->chiusa();
        else
            aperta = d->isVisible();
        if (aperta) {
            mostra(d);
            return true;
        }
    }
    return false;
}

} // namespace

// The result has three forms, shared by the upload openers: nothing when refused, an empty map
// when an open window was raised, and the settings when a new window was made. A caller must not
// read settings from the map without allowing for the empty one.
std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_cloudlog_upload()
{
    if (rialza<CloudlogUploadDialog>(this))
        return ConfigServizio{};
    auto c = _config_servizio({true, false, {"cloudlog_url", "cloudlog_api_key", "cloudlog_station"}, {}, false, false,
                               "cl_no_config"});
    // The active list goes in by address and the selection as a separate argument, so the dialog
    // receives both.
    if (c)
        mostra(new CloudlogUploadDialog(this, &_qsos_attivi(), _qsos_da_selezione(), c->value("cloudlog_url"),
                                        c->value("cloudlog_api_key"), c->value("cloudlog_station")));
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_clublog_upload()
{
    if (rialza<ClublogUploadDialog>(this))
        return ConfigServizio{};
    // The API key is optional here, so a profile without one still opens the window, but e-mail,
    // password and callsign must all be present.
    auto c = _config_servizio(
        {true, false, {"clublog_email", "clublog_password"}, {"clublog_api_key"}, true, true, "cb_no_config"});
    if (c)
        mostra(new ClublogUploadDialog(this, &_qsos_attivi(), _qsos_da_selezione(), c->value("clublog_email"),
                                       c->value("clublog_password"), c->value("callsign"), c->value("clublog_api_key")));
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_lotw_upload()
{
    if (rialza<LotwUploadDialog>(this))
        return ConfigServizio{};
    auto c = _config_servizio(
        {true, false, {"lotw_tqsl_path", "lotw_station_location"}, {}, false, false, "lw_no_config"});
    if (c)
        mostra(new LotwUploadDialog(this, &_qsos_attivi(), _qsos_da_selezione(), c->value("lotw_tqsl_path"),
                                    c->value("lotw_station_location")));
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_eqsl_upload()
{
    if (rialza<EqslUploadDialog>(this))
        return ConfigServizio{};
    auto c = _config_servizio(
        {true, false, {"eqsl_username", "eqsl_password"}, {"eqsl_qth_nickname"}, false, false, "eq_no_config"});
    if (c)
        mostra(new EqslUploadDialog(this, &_qsos_attivi(), _qsos_da_selezione(), c->value("eqsl_username"),
                                    c->value("eqsl_password"), c->value("eqsl_qth_nickname")));
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_qo100_upload()
{
    if (rialza<QO100UploadDialog>(this))
        return ConfigServizio{};
    auto c = _config_servizio(
        {true, false, {"qo100_api_key"}, {"qo100_my_grid", "locator"}, true, false, "qo100_no_config"});
    // Must come before the lines below, which dereference the result.
    if (!c)
        return c;
    // The own locator is handed on untrimmed (the client trims it).
    const QString grid = testo_profilo(_profilo_attivo_completo(), "qo100_my_grid");
    (*c)[QStringLiteral("qo100_my_grid")] = grid.trimmed().isEmpty() ? (*c)[QStringLiteral("locator")] : grid;
    mostra(new QO100UploadDialog(this, &_qsos_attivi(), c->value("qo100_api_key"), c->value("callsign"),
                                 c->value("qo100_my_grid")));
    return c;
}

// Unlike the uploads, the settings are checked before looking for an open window: a missing one
// refuses even then, and the returned map is filled also when a window is only raised. An empty
// log is accepted.
std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_lotw_download()
{
    auto c = _config_servizio({false, false, {"lotw_username", "lotw_password"}, {}, true, false, "lwd_no_config"});
    if (c && !rialza<LotwDownloadDialog>(this))
        mostra(new LotwDownloadDialog(this, c->value("lotw_username"), c->value("lotw_password"), c->value("callsign")));
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_eqsl_download()
{
    auto c = _config_servizio(
        {false, false, {"eqsl_username", "eqsl_password"}, {"eqsl_qth_nickname"}, false, false, "eqd_no_config"});
    if (c && !rialza<EqslDownloadDialog>(this))
        mostra(new EqslDownloadDialog(this, c->value("eqsl_username"), c->value("eqsl_password"),
                                      c->value("eqsl_qth_nickname")));
    return c;
}

bool LudranoApp::apri_qsl_card()
{
    // Only the loaded log is checked. This comes before the test for an existing window, so with
    // an empty log that window is not raised either.
    if (!_config_servizio({true, true, {}, {}, false, false, nullptr}))
        return false;
    // An existing window is only brought forward; the contacts, callsign and colours are handed
    // over just when it is created.
    if (_qsl_master_dlg) {
        _qsl_master_dlg->show();
        _qsl_master_dlg->raise();
        _qsl_master_dlg->activateWindow();
        return true;
    }
    _qsl_master_dlg = new QSLMasterDialog(this, _qsos_attivi(), entry_owner->text().trimmed().toUpper(),
                                          aspetto.colori_pdf);
    _qsl_master_dlg->show();
    return true;
}

bool LudranoApp::apri_qsl_card_designer()
{
    if (!_config_servizio({true, true, {}, {}, false, false, nullptr}))
        return false;
    // No pointer is kept, so each call opens another designer.
    auto* d = new QSLCardDesignerDialog(this, _qsos_attivi(), entry_owner->text().trimmed().toUpper());
    d->show();
    return true;
}

bool LudranoApp::apri_dottore_sat()
{
    if (!_config_servizio({true, true, {}, {}, false, false, nullptr}))
        return false;
    // The size of the whole log decides where the analysis runs. From the threshold up, true means
    // that the work was started, not that a window is open.
    if (qsos_caricati.size() >= DottoreSatDialog::SOGLIA_ANALISI_IN_FONDO) {
        // The checker opens when its worker is done; the window stays live meanwhile.
        AnalisiDottoreSat::avvia(this);
        return true;
    }
    // analizza fills the counter through the pointer, so it has to finish before mostra receives
    // the count along with the findings.
    int satellitari = 0;
    QList<DottoreSatDialog::Voce> voci = DottoreSatDialog::analizza(qsos_caricati, &satellitari);
    DottoreSatDialog::mostra(this, std::move(voci), satellitari);
    return true;
}

void LudranoApp::apri_satelliti()
{
    try {
        ContestoSatelliti c;
        // Runs when the dialog asks, so it follows a later change of profile. Nothing means that
        // no profile is active; an empty object means that the active name is not among the stored
        // ones.
        c.profilo_attivo = [this]() -> std::optional<json::Ordered> {
            if (!profilo_attivo || profilo_attivo->isEmpty())
                return std::nullopt;
            return _carica_profili().value(profilo_attivo->toStdString(), json::Ordered::object());
        };
        c.entry_details = [this] { return entry_details ? entry_details->text() : QString(); };
        auto* d = new SatellitiDialog(this, std::move(c));
        d->show();
    } catch (const std::exception& e) {
        // The report names the failure and the last step the trace file reached.
        QString rapporto = QStringLiteral("Errore: ") + QString::fromUtf8(e.what());
        QFile traccia(QDir::home().filePath(QStringLiteral("adif_vek_sat_log.txt")));
        if (traccia.open(QIODevice::ReadOnly)) {
            // Trimming first keeps a final newline from making the last line empty. Splitting
            // empty text still gives one element, so last() is valid for an empty trace.
            const QStringList righe = QString::fromUtf8(traccia.readAll()).trimmed().split(u'\n');
            rapporto += QStringLiteral("\nUltimo passo: ") + righe.last();
        }
        const QString path = QDir::home().filePath(QStringLiteral("adif_vek_errore_satelliti.txt"));
        QString dove = path;
        // A failed write must not hide the original error, so it only changes the place named in
        // the message.
        try {
            scrivi_file_atomico(path, rapporto.toUtf8());
        } catch (const std::exception&) {
            dove = QStringLiteral("(impossibile salvare)");
        }
        // The end of the report is kept because the last step stands there: of 2000 characters the
        // box shows the final 1500, while the file gets them all.
        prompts().error(this, QStringLiteral("Satelliti"),
                        QStringLiteral("Errore aprendo la finestra:\n\n") + rapporto.right(1500) +
                            QStringLiteral("\n\nSalvato anche in:\n") + dove);
    }
}

void LudranoApp::_apri_url(const QString& url)
{
    // Without a browser the system only logs a line: the operator is told where to go.
    if (!platform::apri_indirizzo(url))
        prompts().info(this, T("apri_url_titolo"), T("apri_url_fallito", {{"addr", url}}));
}

FormatiQsl LudranoApp::_carica_formati_qsl() const
{
    return carica_formati_qsl(formati_qsl_path);
}

bool LudranoApp::_salva_formati_qsl(const FormatiQsl& formati_custom, QString* copia)
{
    return salva_formati_qsl(formati_qsl_path, formati_custom, copia);
}

} // namespace ludrano

namespace ludrano {

void LudranoApp::apri_dx_cluster()
{
    if (_dxc_win) {
        _dxc_win->show();
        _dxc_win->raise();
        _dxc_win->activateWindow();
        return;
    }
    ContestoCluster c;
    c.leggi_profilo = [this] { return profilo_layout(); };
    c.scrivi_profilo = [this](const nlohmann::ordered_json& chiavi) { return _scrivi_chiavi_profilo_attivo(chiavi).errore; };
    // Same order as in _config_servizio, profile first and sidebar second, but in upper case.
    c.callsign_login = [this] {
        const QString call = testo_profilo(_profilo_attivo_completo(), "callsign").trimmed().toUpper();
        return call.isEmpty() ? entry_owner->text().trimmed().toUpper() : call;
    };
    // Gives one entry per contact in log order, so a station worked twice appears twice. The field
    // id is looked up once and reused.
    c.nominativi_log = [this] {
        static const FieldId call = field_id(u"call");
        QStringList out;
        out.reserve(qsos_caricati.size());
        for (const QsoPtr& q : qsos_caricati)
            out << q->get(call);
        return out;
    };
    // Reads the member at each call, so the window sees the radio as it is then, not as it was on
    // opening.
    c.radio = [this] { return _omnirig; };
    c.aggiungi_qso = [this](const Spot& s) { _aggiungi_qso_da_spot(s); };
    c.diagnostica_modi = [this] { _diagnostica_modi(); };
    _dxc_win = new DXClusterWindow(this, std::move(c));
    _dxc_win->show();
}

} // namespace ludrano

namespace ludrano {

void LudranoApp::apri_aggiungi_qso()
{
    auto* d = new AggiungiQsoDialog(this, _addqso_ultimi);
    // The member points to the newest dialog only, as each call creates another.
    _aggiungi_qso_dlg = d;
    d->show();
}

} // namespace ludrano
