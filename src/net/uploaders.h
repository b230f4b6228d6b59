#pragma once
// The Cloudlog and Club Log clients. Each call blocks its caller (the UI thread) until the
// reply or the time-out and returns its outcome; nothing is thrown, retried or written to disk.
// No returned text ever holds the API key or the password.

#include "core/qso.h"
#include "net/http_client.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <memory>
#include <utility>

namespace ludrano::net {

// Outcome of one record: ok when the service took it or already had it, dup when it said so.
struct EsitoUpload {
    bool ok = false;
    bool dup = false;
    QString msg;
};
// Outcome of a key check or of a bulk upload: success flag and message.
using Esito = std::pair<bool, QString>;

class CloudlogUploader {
public:
    // The free-text fields, cleaned more strictly.
    static const QStringList _CAMPI_TESTO;

    // base_url is the operator's own server as typed, scheme included; the id may be a number.
    CloudlogUploader(const QString& base_url, const QString& api_key, const QVariant& station_profile_id);

    // The value as Cloudlog's ADIF parser takes it: trimmed, no "<" ">", line breaks and tabs as
    // blanks, "&" spelt "and"; free-text fields also lose quotes and every non-ASCII character.
    static QString _sanifica_val(const QString& k, QStringView val);
    // One record in the form of header variant E, values sanitised, freq written as a plain
    // decimal (a value that is no finite number drops the field).
    static QString _qso_to_adif_string(const Qso& qso);

    // Checks the key with the server's own key check (GET /index.php/api/auth/<key>), which
    // writes nothing into the on-line log; a read-only key is refused, as uploads need writing.
    Esito test_connection();
    EsitoUpload upload_qso(const Qso& qso);

    const QString base_url;
    const QString api_key;
    const QString station_profile_id;
    std::chrono::milliseconds timeout_test{15000};
    std::chrono::milliseconds timeout_upload{20000};

private:
    QString _endpoint() const { return base_url + QStringLiteral("/index.php/api/qso"); }
    QString senza_segreti(QString testo) const;

    std::unique_ptr<HttpClient> m_http;
};

class ClublogUploader {
public:
    static constexpr const char* BASE_URL = "https://clublog.org";
    static constexpr const char* NOME_FILE = "adif_vek_export.adi";
    static constexpr const char* BOUNDARY = "----CPEVKOFKmybzyss5s0v9k1v";

    // base_url replaces Club Log's public address (tests point it at a local server).
    ClublogUploader(const QString& email, const QString& password, const QString& callsign,
                    const QString& api_key, const QString& base_url = QString::fromLatin1(BASE_URL));

    EsitoUpload upload_qso_realtime(const Qso& qso);
    Esito upload_bulk_adif(const QString& adif_text, const QString& filename = QString::fromLatin1(NOME_FILE));

    const QString email;
    const QString password;
    const QString callsign;
    const QString api_key;
    const QString REALTIME_URL;
    const QString PUTLOGS_URL;
    std::chrono::milliseconds timeout_realtime{20000};
    std::chrono::milliseconds timeout_bulk{120000};

private:
    QString senza_segreti(QString testo) const;

    std::unique_ptr<HttpClient> m_http;
};

} // namespace ludrano::net
