#pragma once
// JSON settings files: entry order kept, written indented by 2 with non-ASCII kept,
// always through a temporary file and a rename.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace ludrano::json {

using Ordered = nlohmann::ordered_json;

// The parsed file, or nothing when it is missing, unreadable or not JSON.
std::optional<Ordered> leggi(const QString& path);

// Writes the value atomically; throws std::runtime_error on failure.
void scrivi(const QString& path, const Ordered& value);

} // namespace ludrano::json
