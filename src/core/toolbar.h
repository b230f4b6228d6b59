#pragma once
// The two toolbar button groups: their catalogues, default orders and the per-profile
// order and hidden lists.

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <vector>

namespace ludrano::toolbar {

struct Pulsante {
    const char* id;         // also the translation key of its text
    const char* emoji;      // prefix of the text on the strip
    const char* etichetta;  // fixed label of the customisation window
    const char* suggerimento; // hover tooltip (fixed Italian text)
    const char* comando;    // the main-window command it runs
};

// Group 1 (file and log work) and group 2 (output, QSL and tools), in default order.
const std::vector<Pulsante>& gruppo(int n);
const Pulsante* pulsante(int n, QStringView id);

// The group's ids in display order from a profile's toolbarN_ordine (null: defaults).
QStringList ordine(int n, const nlohmann::ordered_json* profilo);
// The group's hidden ids from a profile's toolbarN_disattivati.
QSet<QString> nascosti(int n, const nlohmann::ordered_json* profilo);

} // namespace ludrano::toolbar
