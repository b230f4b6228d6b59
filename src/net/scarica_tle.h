#pragma once
// The download of the amateur-satellite element sets from two public sources, kept in a
// cache file for 6 hours; the orbital engine reads that file.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace ludrano::net {
class HttpClient;
}

namespace ludrano::satellite {

// The two element-set sources, tried in this order.
extern const QString TLE_URL;
extern const QString TLE_URL_ALT;

struct FontiTle {
    QStringList indirizzi{TLE_URL, TLE_URL_ALT};
    std::chrono::milliseconds timeout{15000};
};

struct EsitoTle {
    std::optional<QString> path; // the cache file to read, none when there is no set at all
    bool scaricato = false;
    QString stato;
};

QString _cache_path(const QString& cartella);
// Uses the cache while it is younger than max_age_ore, else downloads; a failed download
// falls back on an older cache file. Blocks its calling thread (a worker, never the UI thread)
// while it downloads; the requests go through `http` when given, whose annulla() ends them from
// any thread, else through a client of its own.
EsitoTle scarica_tle(const QString& cartella, double max_age_ore, const FontiTle& fonti = {},
                    net::HttpClient* http = nullptr);

} // namespace ludrano::satellite
