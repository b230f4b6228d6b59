/*
 * A look-up runs as a chain: lookup() takes a session id from _login(), sends its query through
 * richiesta() and hands the reply to leggi_lookup(), which reads it by way of elementi(). The id
 * stays in m_session between calls and is dropped when a reply tells of a lapsed session, so the
 * next _login() asks for a new one. The parsing functions are static and touch no member. Errors
 * travel as the second half of a pair, and text quoted from a reply passes through Segreti before
 * it is returned.
 */
#include "net/hamqth.h"

#include "net/testo_ricevuto.h"

#include <QXmlStreamReader>

namespace ludrano::net {

// Members initialise in the order the header declares them, so password must stay declared before
// m_segreti, which is built from it.
HamQTHClient::HamQTHClient(const QString& username_, const QString& password_, const QString& base_url)
    : username(username_.trimmed()),
      URL(senza_slash_finali(base_url) + QStringLiteral("/xml.php")),
      password(password_.trimmed()),
      m_segreti{password},
      m_http(std::make_unique<HttpClient>())
{
}

QByteArray HamQTHClient::codifica(const QString& valore)
{
    // Separators inside a value are encoded, so "a&b" becomes "a%26b" and cannot start a new query
    // parameter.
    return valore.toUtf8().toPercentEncoding("/");
}

std::optional<HamQTHClient::Elementi> HamQTHClient::elementi(const QString& xml)
{
    // One entry for each element still open, innermost last; con_figli marks those that hold other
    // elements.
    struct Aperto {
        QString nome, testo;
        bool con_figli = false;
    };
    Elementi out;
    QList<Aperto> aperti;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!aperti.isEmpty())
                aperti.last().con_figli = true;
            aperti.append({r.name().toString(), {}});
            out.nomi.insert(aperti.last().nome);
            break;
        case QXmlStreamReader::Characters:
            if (!aperti.isEmpty())
                aperti.last().testo += r.text();
            // The reader may deliver one element's text in several pieces, so they are joined.
            break;
        case QXmlStreamReader::EndElement: {
            const Aperto e = aperti.takeLast();
            // Only elements without children count, and the first with text wins: <a><b> x
            // </b><b>y</b></a> stores "x" for b and nothing for a.
            if (!e.con_figli && !e.testo.isEmpty() && !out.testo.contains(e.nome))
                out.testo.insert(e.nome, e.testo.trimmed());
            break;
        }
        default:
            break;
        }
    }
    // atEnd() is also true after a parse error, so whatever was gathered before it is discarded
    // here.
    if (r.hasError())
        return std::nullopt;
    return out;
}

std::pair<std::optional<QString>, QString> HamQTHClient::richiesta(const QByteArray& query, const Segreti& segreti)
{
    RichiestaHttp req;
    req.url = QUrl::fromEncoded(URL.toUtf8() + '?' + query);
    req.intestazioni = {{"User-Agent", "ADIF-VEK/2.3"}};
    req.timeout = timeout;
    req.corpo_massimo = kRispostaMassima;
    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {std::nullopt, segreti.cita(r.errore)};
    // HttpClient leaves errore empty for a reply such as 404, so the status needs its own check.
    if (!r.successo())
        return {std::nullopt,
                segreti.cita(QStringLiteral("HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason)))};
    return {testo_ricevuto(r), QString()};
}

std::pair<std::optional<QString>, QString> HamQTHClient::leggi_login(const QString& xml)
{
    const auto e = elementi(xml);
    // An id wins over an error element; unreadable XML ends in the same fallback text as a reply
    // with neither.
    if (const QString id = e ? e->testo.value(QStringLiteral("session_id")) : QString(); !id.isEmpty())
        return {id, QString()};
    QString msg = e ? e->testo.value(QStringLiteral("error")) : QString();
    if (msg.isEmpty())
        msg = QStringLiteral("Login fallito (risposta non riconosciuta)");
    return {std::nullopt, msg};
}

HamQTHClient::LetturaLookup HamQTHClient::leggi_lookup(const QString& xml, const QString& call)
{
    const auto e = elementi(xml);
    if (!e)
        return {std::nullopt, QStringLiteral("Risposta di HamQTH non leggibile (XML non valido)"), false};
    if (e->nomi.contains(QStringLiteral("error"))) {
        // A blank error element says nothing: it is still an error.
        QString msg = e->testo.value(QStringLiteral("error"));
        if (msg.isEmpty())
            msg = QStringLiteral("Errore sconosciuto");
        if (msg.contains(u"Callsign not found") || msg.toLower().contains(u"not found"))
            return {std::nullopt, QStringLiteral("NOT_FOUND"), false};
        // The word "session" in any letter case sets the flag that makes lookup() log in again.
        const bool sessione = msg.contains(u"Session does not exist") || msg.toLower().contains(u"session");
        return {std::nullopt, msg, sessione};
    }
    auto v = [&e](const char* nome) { return e->testo.value(QString::fromLatin1(nome)); };
    // The values are matched to InfoStazione by position and all are strings, so a changed field
    // order would still compile but mix up the data.
    InfoStazione info{v("callsign"), v("nick"),    v("qth"),  v("country"), v("continent"),
                      v("itu"),      v("cq"),      v("grid"), v("adif"),    v("lotw"),
                      v("eqsl"),     v("qsl_via"), v("email"), v("birth_year")};
    if (info.callsign.isEmpty())
        info.callsign = call;
    return {info, QString(), false};
}

std::pair<std::optional<QString>, QString> HamQTHClient::_login()
{
    if (m_session)
        return {m_session, QString()};
    const auto [xml, errore] =
        richiesta("u=" + codifica(username) + "&p=" + codifica(password) + "&prg=" + QByteArray(PRG), m_segreti);
    if (!xml)
        return {std::nullopt, errore};
    auto [id, msg] = leggi_login(*xml);
    // The id is stored only on success, so after a failed log-in the next call asks again.
    if (id) {
        m_session = id;
        return {m_session, QString()};
    }
    // The error text is read out of the reply: the reply is judged whole first.
    return {std::nullopt, m_segreti.giudica(*xml).mostra([msg = msg](const QString&) { return msg; })};
}

std::pair<std::optional<InfoStazione>, QString> HamQTHClient::lookup(const QString& callsign)
{
    const QString call = callsign.trimmed().toUpper();
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        const auto [id, errore_login] = _login();
        if (!id)
            return {std::nullopt, errore_login};
        // The look-up sends the session id: it is masked with the password.
        const Segreti segreti{password, *id};
        const auto [xml, errore] =
            richiesta("id=" + codifica(*id) + "&callsign=" + codifica(call) + "&prg=" + QByteArray(PRG), segreti);
        if (!xml)
            return {std::nullopt, errore};
        LetturaLookup letto = leggi_lookup(*xml, call);
        // Only the first round may retry: a second session error in a row is returned as an error,
        // which keeps a refusing service from causing an endless loop.
        if (letto.sessione_scaduta && tentativo == 0) {
            m_session.reset();
            continue;
        }
        // The unknown-callsign mark is ours, not the service's text.
        if (letto.info || letto.errore == u"NOT_FOUND")
            return {std::move(letto.info), std::move(letto.errore)};
        return {std::nullopt, segreti.giudica(*xml).mostra([&letto](const QString&) { return letto.errore; })};
    }
    return {std::nullopt, QStringLiteral("Errore sconosciuto")};
}

} // namespace ludrano::net
