#pragma once
// The DXCC reference tables of the configuration: callsign prefixes to entities, country
// names to continents, and the order in which reports list continents. Constant data,
// ready before any code runs (constant initialisation), never changed.
// Lookups over them live in utils/dxcc.h.

#include <QStringView>

#include <array>
#include <span>

namespace ludrano {

// An entity as the prefix table names it.
struct RigaDxcc {
    QStringView paese;      // short mixed-case DXCC name: "Fed. Rep. of Germany"
    QStringView codice;     // ADIF entity code, three digits with leading zeros: "079"
    QStringView continente; // "EU", "AF", "AS", "NA", "SA" or "OC"
};

struct PrefissoDxcc {
    QStringView prefisso; // upper-case letters and digits, 1 to 4 characters
    RigaDxcc riga;
};

// Callsign prefix to entity: 405 prefixes, each given once, listed by continent.
extern const std::span<const PrefissoDxcc> DXCC_PREFIX_TABLE;

// The distinct prefix lengths of DXCC_PREFIX_TABLE, longest first.
inline constexpr std::array<int, 4> DXCC_PREFIX_LENGTHS = {4, 3, 2, 1};

struct ContinentePaese {
    QStringView paese;      // upper case: "FED. REP. OF GERMANY"
    QStringView continente; // "EU", "NA", "SA", "AS", "AF", "OC" or "AN"
};

// Upper-case country name to continent: 310 names, several for some countries
// ("GERMANY" and "FED. REP. OF GERMANY").
extern const std::span<const ContinentePaese> MAPPA_CONTINENTI_DXCC;

// The order of continent sections in reports; "Altri" groups records with no continent
// and stays Italian in every language.
inline constexpr std::array<QStringView, 8> CONTINENTS_ORDER = {u"EU", u"NA", u"SA", u"AS",
                                                                u"AF", u"OC", u"AN", u"Altri"};

} // namespace ludrano
