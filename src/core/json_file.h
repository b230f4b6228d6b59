#pragma once
// JSON settings files: entry order kept, written indented by 2 with non-ASCII kept,
// always through a temporary file and a rename.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace ludrano::json {

using Ordered = nlohmann::ordered_json;

// The parsed file, or nothing when it is missing, unreadable or not JSON.
std::optional<Ordered> leggi(const QString& path);

// How a file is laid out: indented by 2 with non-ASCII kept (settings and profiles), or
// on one line with ", " and ": " between items, non-ASCII kept or escaped as \uXXXX.
enum class Forma { Indentata, Riga, RigaAscii };

// The value as text in the given form.
std::string come_testo(const Ordered& value, Forma forma);
// Writes the value atomically; throws std::runtime_error on failure.
void scrivi(const QString& path, const Ordered& value, Forma forma = Forma::Indentata);

} // namespace ludrano::json
