#pragma once
// What the start-up takes from the default station profile, the profile the first-start
// wizard creates, and the preferences a profile keeps: plain computations on the
// profiles map, shared by the main window and its tests.

#include "core/json_file.h"
#include "core/profili.h"

#include <QString>

#include <array>
#include <optional>

namespace ludrano {

// The default profile as the start-up applies it.
struct ProfiloAvvio {
    ProfiloDaApplicare mostra; // station fields, name, language, appearance, row colouring
    // The rig: the OmniRig backend's settings and the backend to use.
    bool omnirig_avvio_auto = true;
    QString omnirig_exe_path;
    QString omnirig_rigs_path;
    QString radio_backend = QStringLiteral("omnirig");
    QString sdr_porta = QStringLiteral("COM11");
    // The last log to reopen, when the profile asks for it and names one.
    std::optional<QString> ultimo_log;
};

// The profile applied at start (the first marked default, else the first), with the
// appearance in force ("Light" or "Dark"); nothing when the map holds no profile.
std::optional<ProfiloAvvio> profilo_avvio(const json::Ordered& profili, const QString& tema_in_vigore);

// The wizard's rows, in order: nome, callsign, locator, nome_op, qth, cq_zone, itu_zone.
inline constexpr std::array<const char*, 7> CHIAVI_WIZARD = {"nome",    "callsign", "locator", "nome_op",
                                                              "qth",     "cq_zone",  "itu_zone"};
// The wizard's new profile: its seven texts trimmed, the callsign in capitals, and
// `default` true; nothing when the name or the callsign is empty.
std::optional<json::Ordered> profilo_wizard(const std::array<QString, 7>& valori);
// Stores the wizard's profile under its name as the only default, keeping any other
// profile a file that appeared meanwhile holds.
void aggiungi_profilo_wizard(json::Ordered& profili, const json::Ordered& profilo);

// The choices of the preferences window that live in the profile.
struct Preferenze {
    bool apri_ultimo_log = false;
    bool predefinito = false; // ticked: this profile becomes the only default; unticked changes nothing
    bool ricorda_tema = true;
    bool colora_righe = true;
    QString lingua = QStringLiteral("IT");
    QString tema = QStringLiteral("Light");
};
// The values the window starts from for this profile (`colora_righe` and `tema` come from
// the running program instead, so the caller sets them).
Preferenze preferenze_del_profilo(const json::Ordered& profilo);
// Sets them on the profile `nome`; false (and no change) when the map holds no such profile.
bool applica_preferenze(json::Ordered& profili, const QString& nome, const Preferenze& p);

// The appearance to apply at start: "System", "Light" or "Dark", from the default
// profile of the profiles file in home.
QString tema_iniziale(const QString& home);

} // namespace ludrano
