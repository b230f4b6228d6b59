#pragma once
// The confirmation downloads: the LoTW report and the eQSL inbox, as ADIF text. Calls block the
// caller (the UI thread) and never throw. Both requests carry the password in the query, so no
// returned text ever holds an address.

#include "net/http_client.h"
#include "net/uploaders.h"

#include <QString>

#include <chrono>
#include <memory>

namespace ludrano::net {

// Success with the ADIF text and "OK"; failure with empty text and the reason; for eQSL also
// success with empty text and "NO_QSO" when the inbox holds nothing for the request.
struct EsitoDownload {
    bool ok = false;
    QString adif;
    QString msg;
};

class LotwDownloader {
public:
    LotwDownloader(const QString& username, const QString& password, const QString& base_url = indirizzi_servizi().lotw);

    // qsl_since YYYY-MM-DD or empty; owncall the station callsign or empty.
    EsitoDownload download(const QString& qsl_since = {}, const QString& owncall = {});

    const QString username;
    const QString URL;
    std::chrono::milliseconds timeout{120000};

private:
    const QString password;
    std::unique_ptr<HttpClient> m_http;
};

class EqslDownloader {
public:
    EqslDownloader(const QString& username, const QString& password, const QString& qth_nickname = {},
                   const QString& base_url = indirizzi_servizi().eqsl);

    // rcvd_since YYYYMMDD or empty.
    EsitoDownload download(const QString& rcvd_since = {});

    // The file link of the inbox page as an absolute address. Only a link to eQSL's own site,
    // with its scheme, is followed: the page is outside text, and the second request must not
    // go elsewhere. Empty when the page names no file (or names one elsewhere, see `estraneo`).
    QString link_file(const QString& pagina, bool* estraneo = nullptr) const;
    // The reading of the inbox page: the file link to fetch next, or (link empty) the outcome
    // the page ends the download with.
    struct LetturaInbox {
        QString link;
        EsitoDownload esito;
    };
    LetturaInbox leggi_inbox(const QString& pagina) const;

    const QString username;
    const QString qth_nickname;
    const QString sito;  // scheme and host
    std::chrono::milliseconds timeout_pagina{60000};
    std::chrono::milliseconds timeout_file{120000};

private:
    const QString password;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace ludrano::net
