// Station profiles: the main window's side of the profiles file.

#include "gui/main_window.h"

#include "core/json_file.h"

namespace ludrano {

LudranoApp::EsitoProfilo LudranoApp::_scrivi_chiavi_profilo_attivo(const nlohmann::ordered_json& chiavi)
{
    EsitoProfilo e;
    if (!profilo_attivo)
        return e;
    try {
        auto doc = json::leggi(profili_path);
        const std::string nome = profilo_attivo->toStdString();
        if (!doc || !doc->is_object() || !doc->contains(nome) || !(*doc)[nome].is_object())
            return e;
        e.profilo_presente = true;
        for (const auto& [k, v] : chiavi.items())
            (*doc)[nome][k] = v;
        json::scrivi(profili_path, *doc);
    } catch (const std::exception& ex) {
        e.errore = QString::fromUtf8(ex.what());
    }
    return e;
}

} // namespace ludrano
