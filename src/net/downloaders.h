#pragma once
// The confirmation downloads: the LoTW report and the eQSL inbox, as ADIF text. A download
// blocks its calling thread (a worker of the download window, never the UI thread) and never
// throws; annulla() ends it from any thread. Both requests carry the password in the query, so
// no returned text ever holds an address, and a reply that repeats the password shows it masked.

#include "net/http_client.h"
#include "net/segreti.h"
#include "net/uploaders.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace ludrano::net {

// Success with the ADIF text and "OK"; failure with empty text and the reason; for eQSL also
// success with empty text and "NO_QSO" when the inbox holds nothing for the request.
struct EsitoDownload {
    bool ok = false;
    QString adif;
    QString msg;
    bool annullato = false; // ended by annulla(): a failure that tells nothing of the service
};

// The largest reply taken: a confirmation report (a real LoTW report runs to about 900 bytes a
// contact, so 100,000 contacts are about 90 MB) and an inbox page, which is a few kB.
constexpr qint64 kReportMassimo = 256LL * 1024 * 1024;
constexpr qint64 kPaginaMassima = 1024 * 1024;

class LotwDownloader {
public:
    LotwDownloader(const QString& username, const QString& password, const QString& base_url = indirizzi_servizi().lotw);

    // qsl_since YYYY-MM-DD or empty; owncall the station callsign or empty. `fermato`, when
    // given, is asked often while a long reply is checked for the password: once it answers
    // true the download ends as cancelled.
    EsitoDownload download(const QString& qsl_since = {}, const QString& owncall = {},
                           const std::function<bool()>& fermato = {});
    // Ends the download under way, and every later one until riprendi(); any thread.
    void annulla() { m_http->annulla(); }
    void riprendi() { m_http->riprendi(); }

    const QString username;
    const QString URL;
    std::chrono::milliseconds timeout{120000};

private:
    const QString password;
    const Segreti m_segreti;
    std::unique_ptr<HttpClient> m_http;
};

class EqslDownloader {
public:
    EqslDownloader(const QString& username, const QString& password, const QString& qth_nickname = {},
                   const QString& base_url = indirizzi_servizi().eqsl);

    // rcvd_since YYYYMMDD or empty; `fermato` as for LoTW.
    EsitoDownload download(const QString& rcvd_since = {}, const std::function<bool()>& fermato = {});
    // Ends the download under way (either of its two requests), and every later one until
    // riprendi(); any thread.
    void annulla() { m_http->annulla(); }
    void riprendi() { m_http->riprendi(); }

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
    LetturaInbox leggi_inbox(const QString& pagina, const std::function<bool()>& fermato = {}) const;

    const QString username;
    const QString qth_nickname;
    const QString sito;  // scheme and host
    std::chrono::milliseconds timeout_pagina{60000};
    std::chrono::milliseconds timeout_file{120000};

private:
    const QString password;
    const Segreti m_segreti;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace ludrano::net
