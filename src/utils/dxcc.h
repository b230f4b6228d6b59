#pragma once
// Callsign to DXCC entity, and country name to continent, over the tables of config_dxcc.h.

#include <QString>
#include <QStringView>

#include <optional>

namespace ludrano {

// An entity: country name ("Canary Is."), three-digit entity code ("029"), continent ("AF").
struct EntitaDxcc {
    QString paese;
    QString codice;
    QString continente;
    bool operator==(const EntitaDxcc&) const = default;
};

// The entity of the longest table prefix of a callsign (trimmed, any case, cut at the first
// "/"), or nothing. Builds its index once; safe from any thread.
std::optional<EntitaDxcc> dxcc_da_nominativo(QStringView call);

// The continent MAPPA_CONTINENTI_DXCC gives a country name (trimmed and upper-cased here), or nothing.
std::optional<QString> continente_del_paese(QStringView paese);

} // namespace ludrano
