#pragma once
// The profiles file as stored, read without the credential store: for the readers that
// only need layout keys and run often (grid refresh, toolbar), and the typed reads with
// the defaults of absent keys that every reader shares.

#include "core/json_file.h"

#include <QString>

#include <optional>
#include <string_view>

namespace ludrano {

struct FileProfili {
    enum class Stato {
        Mancante,   // no file, or a file with nothing in it: there is nothing to lose
        Letto,      // a JSON object
        Illeggibile // cannot be opened, is not JSON, is not an object, or is far too big or deep
    };
    Stato stato = Stato::Mancante;
    json::Ordered contenuto = json::Ordered::object(); // the top-level object as written
    QString errore;                                    // why it is Illeggibile
};

FileProfili leggi_file_profili(const QString& profili_path);

// The profile's JSON object, or nothing when the file, the profile or its shape is missing.
std::optional<json::Ordered> profilo_dal_file(const QString& profili_path, const QString& nome);

// A text key; absent, or of another type, reads as `assente`.
QString testo_profilo(const json::Ordered& profilo, std::string_view chiave, const QString& assente = {});
// A flag key: a JSON boolean, or a number (non-zero is true); anything else reads as `assente`.
bool flag_profilo(const json::Ordered& profilo, std::string_view chiave, bool assente);

// The profile applied at start: the first whose `default` is true, else the first;
// nothing when the map holds no profile. Entries that are not objects are no profiles.
std::optional<QString> nome_profilo_predefinito(const json::Ordered& profili);

} // namespace ludrano
