#pragma once
// The upload clients: Cloudlog, Club Log, LoTW (through TQSL), eQSL and the QO-100 DX Club.
// Each call blocks its caller, a worker of the upload window, until the reply or the time-out
// and returns its outcome; nothing is retried, and only the LoTW client throws (a TQSL time-out,
// a TQSL that could not run, a cancelled run). annulla(), from any thread (the window's Cancel),
// aborts the request in flight, which then comes back as a failure, and every later one. No
// returned text ever holds the API key or the password.

#include "core/qso.h"
#include "net/http_client.h"
#include "net/segreti.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ludrano::net {

// The public addresses (scheme and host) of the fixed services; tests point them at a local
// server. Cloudlog has none: it is the operator's own server.
struct IndirizziServizi {
    QString clublog = QStringLiteral("https://clublog.org");
    QString eqsl = QStringLiteral("https://www.eqsl.cc");
    QString qo100 = QStringLiteral("https://qo100dx.club");
    QString lotw = QStringLiteral("https://lotw.arrl.org");
    QString hamqth = QStringLiteral("https://www.hamqth.com");
    QString qrz = QStringLiteral("https://www.qrz.com");
};
IndirizziServizi& indirizzi_servizi();
// An address without its trailing slashes.
QString senza_slash_finali(QString s);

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
    // The readings of a completed reply to the key check and to a record upload, with the
    // server's own texts as they came (the calls above mask the key in them).
    static Esito leggi_risposta_auth(const RispostaHttp& r);
    static EsitoUpload leggi_risposta_qso(const RispostaHttp& r);
    void annulla() { m_http->annulla(); }

    const QString base_url;
    const QString api_key;
    const QString station_profile_id;
    std::chrono::milliseconds timeout_test{15000};
    std::chrono::milliseconds timeout_upload{20000};

private:
    QString _endpoint() const { return base_url + QStringLiteral("/index.php/api/qso"); }
    const Segreti m_segreti;
    std::unique_ptr<HttpClient> m_http;
};

class ClublogUploader {
public:
    static constexpr const char* NOME_FILE = "adif_vek_export.adi";
    static constexpr const char* BOUNDARY = "----CPEVKOFKmybzyss5s0v9k1v";

    // base_url replaces Club Log's public address (tests point it at a local server).
    ClublogUploader(const QString& email, const QString& password, const QString& callsign,
                    const QString& api_key, const QString& base_url = indirizzi_servizi().clublog);

    EsitoUpload upload_qso_realtime(const Qso& qso);
    Esito upload_bulk_adif(const QString& adif_text, const QString& filename = QString::fromLatin1(NOME_FILE));
    // The readings of a completed reply to a realtime and to a bulk upload, the server's text
    // as it came (the calls above mask the secrets in it).
    static EsitoUpload leggi_risposta_realtime(const RispostaHttp& r);
    static Esito leggi_risposta_bulk(const RispostaHttp& r);
    void annulla() { m_http->annulla(); }

    const QString email;
    const QString password;
    const QString callsign;
    const QString api_key;
    const QString REALTIME_URL;
    const QString PUTLOGS_URL;
    std::chrono::milliseconds timeout_realtime{20000};
    std::chrono::milliseconds timeout_bulk{120000};

private:
    const Segreti m_segreti;
    std::unique_ptr<HttpClient> m_http;
};

// LoTW through the TQSL program, which signs the records with the operator's certificate and
// uploads them. The certificate password travels on TQSL's command line (TQSL offers no other
// channel), so the argument list is never logged nor shown.
class LotwUploader {
public:
    static const std::map<int, QString> _TQSL_EXIT_CODES_IT;
    // TQSL's ending: the exit code, its message from the table and TQSL's whole error output.
    struct Esito {
        int exit_code = 0;
        QString messaggio;
        QString stderr_tqsl;
    };
    // A TQSL that did not end in time (it is then killed), could not run or was cancelled, or a
    // temporary file that could not be written.
    struct Errore : std::runtime_error {
        Errore(const QString& testo, bool scaduto, bool annullato_ = false)
            : std::runtime_error(testo.toStdString()), timeout(scaduto), annullato(annullato_) {}
        bool timeout;
        bool annullato;
    };

    LotwUploader(const QString& tqsl_path, const QString& station_location, const QString& password = {});
    ~LotwUploader();

    // A TQSL path as stored, without the blanks and the double quotes at its ends.
    static QString percorso_tqsl(const QString& testo);

    bool is_valido() const;
    // Writes the records to a temporary file readable by the owner only, runs TQSL on it and
    // removes it on every road. Throws Errore.
    Esito upload(const QsoList& qsos);
    // Ends TQSL at once (any thread); upload() then throws a cancelled Errore, now and later.
    void annulla();
    static QString messaggio_exit(int exit_code);

    const QString tqsl_path;
    const QString station_location;
    std::chrono::milliseconds timeout{180000};

private:
    struct Controllo;
    const QString password;
    const Segreti m_segreti;
    std::unique_ptr<Controllo> m_controllo;
};

// What eQSL's import page says: counts when it gives them, and its sentences.
struct EsitoEqsl {
    bool ok = false;
    QString msg;
    std::optional<int> aggiunti;
    std::optional<int> totale;
};

class EqslUploader {
public:
    static constexpr const char* BOUNDARY = "----MALKMXBQabdrnpaJROY1h6y";
    static constexpr const char* NOME_FILE = "adif_vek_export.adi";

    EqslUploader(const QString& username, const QString& password, const QString& qth_nickname = {},
                 const QString& base_url = indirizzi_servizi().eqsl);

    EsitoEqsl upload_adif(const QString& adif_text);
    // The SWL side log sent to the same import page as a form (Callsign, Password, ADIFData,
    // Compete): (true, the page's text), or (false, why not: the page's error sentences when
    // it says Error).
    Esito upload_swl_log(const QString& adif_text);
    // The reading of the import page (tags stripped, counts, error/bad-field/caution sentences).
    static EsitoEqsl leggi_pagina(const QString& pagina);
    void annulla() { m_http->annulla(); }

    const QString username;
    const QString qth_nickname;
    const QString URL;
    std::chrono::milliseconds timeout_upload{120000};
    std::chrono::milliseconds timeout_swl{30000};

private:
    const QString password;
    const Segreti m_segreti;
    std::unique_ptr<HttpClient> m_http;
};

class QO100Uploader {
public:
    QO100Uploader(const QString& api_key, const QString& station_callsign, const QString& my_gridsquare = {},
                  const QString& base_url = indirizzi_servizi().qo100);

    // The records to send: sat_name naming QO-100, or prop_mode exactly "SAT".
    static QsoList _filtra_qo100(const QsoList& qsos);
    // The JSON object of one contact, members in their fixed order.
    QByteArray oggetto_qso(const Qso& qso) const;
    Esito upload_qso(const Qso& qso);
    void annulla() { m_http->annulla(); }

    const QString station_callsign;
    const QString my_gridsquare;
    const QString URL;
    std::chrono::milliseconds timeout_upload{15000};

private:
    const QString api_key;
    const Segreti m_segreti;
    std::unique_ptr<HttpClient> m_http;
};

// The page text of a reply: every tag a blank, runs of white space one blank, trimmed.
QString testo_pagina(const QString& html);
// The same text with its lines kept: a line break, <br> and the tags that bound a block (a
// paragraph, a row or cell, a heading, the body...) end a line; other tags and runs of blanks
// within a line are one blank.
QString righe_pagina(const QString& html);
// The sentences of righe_pagina's text that open with `inizio` (a pattern, in any case, also
// inside a longer word), in their order and never overlapping, each trimmed: a sentence runs to
// its full stop, or to the end of its line or of the text when no stop comes first, so that a
// reply without stops still says what it says.
QStringList frasi(const QString& righe, const QString& inizio);

} // namespace ludrano::net
