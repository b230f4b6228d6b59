#pragma once
// The HamQTH XML look-up: one log-in for a session id, then look-ups with it. Calls block their
// calling thread (a worker, never the UI thread) and never throw; annulla() ends them from any
// thread. The log-in address carries the password, so no returned text ever holds an address,
// and every text quoted from a reply or a status line has the secrets of its request masked:
// the password for a log-in, the password and the session id for a look-up.

#include "net/http_client.h"
#include "net/segreti.h"
#include "net/uploaders.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace ludrano::net {

// The station data of a found callsign; each field the trimmed text of its element, or empty.
struct InfoStazione {
    QString callsign, nick, qth, country, continent, itu, cq, grid, adif, lotw, eqsl, qsl_via, email, birth_year;
};

class HamQTHClient {
public:
    static constexpr const char* PRG = "ADIF_VEK_2.3";
    // A reply is a few hundred bytes of XML; anything beyond this is refused.
    static constexpr qint64 kRispostaMassima = 1024 * 1024;

    HamQTHClient(const QString& username, const QString& password, const QString& base_url = indirizzi_servizi().hamqth);

    // (session id, nothing) or (nothing, error text); asks the service only without a held id.
    std::pair<std::optional<QString>, QString> _login();
    // (record, nothing) or (nothing, error); "NOT_FOUND" for a callsign the service does not
    // know. A session error makes one new log-in and one more look-up.
    std::pair<std::optional<InfoStazione>, QString> lookup(const QString& callsign);
    // Ends the request under way, and every later one until riprendi(); any thread.
    void annulla() { m_http->annulla(); }
    void riprendi() { m_http->riprendi(); }

    // Percent-encoding of the query values: UTF-8, letters, digits and "_.-~/" kept.
    static QByteArray codifica(const QString& valore);
    // A reply read as XML (entities and character references decoded): the trimmed text of
    // the first element of each name that holds text, and the names of every element.
    // Nothing when the reply is not well-formed.
    struct Elementi {
        QHash<QString, QString> testo;
        QSet<QString> nomi;
    };
    static std::optional<Elementi> elementi(const QString& xml);

    // The log-in reply: (session id, nothing) or (nothing, the service's error text).
    static std::pair<std::optional<QString>, QString> leggi_login(const QString& xml);
    // The look-up reply for `call` (trimmed, upper case): the record, or the error text
    // ("NOT_FOUND" for an unknown callsign), marked when it tells of a lapsed session.
    struct LetturaLookup {
        std::optional<InfoStazione> info;
        QString errore;
        bool sessione_scaduta = false;
    };
    static LetturaLookup leggi_lookup(const QString& xml, const QString& call);

    const QString username;
    const QString URL;
    std::chrono::milliseconds timeout{10000};
    const std::optional<QString>& session_id() const { return m_session; }

private:
    // The reply text, or the failure's text quoted with `segreti` masked.
    std::pair<std::optional<QString>, QString> richiesta(const QByteArray& query, const Segreti& segreti);

    const QString password;
    const Segreti m_segreti;
    std::optional<QString> m_session;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace ludrano::net
