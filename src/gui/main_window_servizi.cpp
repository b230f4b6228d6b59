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
#include "gui/prompts.h"
#include "platform/opener.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace ludrano {

namespace {

QString testo(const json::Ordered& profilo, const char* chiave)
{
    return testo_profilo(profilo, chiave).trimmed();
}

} // namespace

json::Ordered LudranoApp::_profilo_attivo_completo()
{
    if (!profilo_attivo || profilo_attivo->isEmpty())
        return json::Ordered::object();
    return m_archivio->carica_profilo(*profilo_attivo);
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::_config_servizio(const Servizio& s)
{
    if (s.serve_log && qsos_caricati.isEmpty()) {
        prompts().warning(this, s.titolo_fisso ? QStringLiteral("Attenzione") : T("attenzione"), T("warn_carica_prima"));
        return std::nullopt;
    }
    const json::Ordered profilo = _profilo_attivo_completo();
    ConfigServizio c;
    bool completo = true;
    for (const char* k : s.obbligatorie) {
        c[QString::fromLatin1(k)] = testo(profilo, k);
        completo = completo && !c[QString::fromLatin1(k)].isEmpty();
    }
    for (const char* k : s.facoltative)
        c[QString::fromLatin1(k)] = testo(profilo, k);
    // The station callsign comes from the profile, else from the sidebar.
    if (s.callsign) {
        QString call = testo(profilo, "callsign");
        if (call.isEmpty())
            call = entry_owner->text().trimmed();
        c[QStringLiteral("callsign")] = call;
        completo = completo && (!s.callsign_obbligatorio || !call.isEmpty());
    }
    if (!completo) {
        prompts().warning(this, T("attenzione"), T(s.no_config));
        return std::nullopt;
    }
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_cloudlog_upload()
{
    return _config_servizio({true, false, {"cloudlog_url", "cloudlog_api_key", "cloudlog_station"}, {}, false, false,
                             "cl_no_config"});
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_clublog_upload()
{
    return _config_servizio(
        {true, false, {"clublog_email", "clublog_password"}, {"clublog_api_key"}, true, true, "cb_no_config"});
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_lotw_upload()
{
    return _config_servizio(
        {true, false, {"lotw_tqsl_path", "lotw_station_location"}, {}, false, false, "lw_no_config"});
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_eqsl_upload()
{
    return _config_servizio(
        {true, false, {"eqsl_username", "eqsl_password"}, {"eqsl_qth_nickname"}, false, false, "eq_no_config"});
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_qo100_upload()
{
    auto c = _config_servizio(
        {true, false, {"qo100_api_key"}, {"qo100_my_grid", "locator"}, true, false, "qo100_no_config"});
    if (c && (*c)[QStringLiteral("qo100_my_grid")].isEmpty())
        (*c)[QStringLiteral("qo100_my_grid")] = (*c)[QStringLiteral("locator")];
    return c;
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_lotw_download()
{
    return _config_servizio({false, false, {"lotw_username", "lotw_password"}, {}, true, false, "lwd_no_config"});
}

std::optional<LudranoApp::ConfigServizio> LudranoApp::apri_eqsl_download()
{
    return _config_servizio(
        {false, false, {"eqsl_username", "eqsl_password"}, {"eqsl_qth_nickname"}, false, false, "eqd_no_config"});
}

bool LudranoApp::apri_qsl_card()
{
    if (!_config_servizio({true, true, {}, {}, false, false, nullptr}))
        return false;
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
    auto* d = new QSLCardDesignerDialog(this, _qsos_attivi(), entry_owner->text().trimmed().toUpper());
    d->show();
    return true;
}

bool LudranoApp::apri_dottore_sat()
{
    if (!_config_servizio({true, true, {}, {}, false, false, nullptr}))
        return false;
    int satellitari = 0;
    auto voci = DottoreSatDialog::analizza(qsos_caricati, &satellitari);
    auto* d = new DottoreSatDialog(this, std::move(voci), satellitari);
    d->show();
    d->raise();
    d->activateWindow();
    return true;
}

void LudranoApp::apri_satelliti()
{
    try {
        ContestoSatelliti c;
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
            const QStringList righe = QString::fromUtf8(traccia.readAll()).trimmed().split(u'\n');
            rapporto += QStringLiteral("\nUltimo passo: ") + righe.last();
        }
        const QString path = QDir::home().filePath(QStringLiteral("adif_vek_errore_satelliti.txt"));
        QString dove = path;
        try {
            scrivi_file_atomico(path, rapporto.toUtf8());
        } catch (const std::exception&) {
            dove = QStringLiteral("(impossibile salvare)");
        }
        prompts().error(this, QStringLiteral("Satelliti"),
                        QStringLiteral("Errore aprendo la finestra:\n\n") + rapporto.right(1500) +
                            QStringLiteral("\n\nSalvato anche in:\n") + dove);
    }
}

void LudranoApp::_apri_url(const QString& url)
{
    platform::apri_indirizzo(url);
}

FormatiQsl LudranoApp::_carica_formati_qsl() const
{
    return carica_formati_qsl(formati_qsl_path);
}

bool LudranoApp::_salva_formati_qsl(const FormatiQsl& formati_custom)
{
    return salva_formati_qsl(formati_qsl_path, formati_custom);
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
    c.callsign_login = [this] {
        const QString call = testo_profilo(_profilo_attivo_completo(), "callsign").trimmed().toUpper();
        return call.isEmpty() ? entry_owner->text().trimmed().toUpper() : call;
    };
    c.nominativi_log = [this] {
        static const FieldId call = field_id(u"call");
        QStringList out;
        out.reserve(qsos_caricati.size());
        for (const QsoPtr& q : qsos_caricati)
            out << q->get(call);
        return out;
    };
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
    _aggiungi_qso_dlg = d;
    d->show();
}

} // namespace ludrano
