/*
 * Asks the QM7DIR site which managers a callsign has and turns its HTML answer into rows, either
 * once through ClientQm7dir or for a list of callsigns through RicercaManagerBatch. A look-up
 * builds the address, sends it through the client's own HttpClient, and parses the body only after
 * a 2xx status. The batch repeats this on its own thread, keeps one result per completed look-up,
 * and posts progress and the finish to the context object's thread.
 */
#include "net/qsl_manager.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>

namespace ludrano::net {

namespace {

// White space of the page, the no-break space (byte A0) included.
#define W "[\\s\\x{A0}]*"
// A cell holding only a callsign, with any tags in front of it (cell ends and starts
// included) and closing tags after it.
#define CELLA_CALL "<td[^>]*>" W "(?:<[^>]+>)*([A-Za-z0-9/]+)(?:</[^>]+>)*" W "</td>"

// Captures, in order, the callsign, the manager, a four-digit year and the raw info cell. The info
// group is lazy, so it ends at the first closing cell tag, and it may span several lines.
const QRegularExpression& riga_pagina()
{
    static const QRegularExpression re(QStringLiteral(CELLA_CALL W CELLA_CALL W "<td[^>]*>" W "([0-9]{4})" W
                                                      "</td>" W "<td[^>]*>(.*?)</td>"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

#undef CELLA_CALL
#undef W

} // namespace

QList<RigaManager> leggi_pagina_manager(const QString& pagina, const QString& call)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QList<RigaManager> out;
    auto it = riga_pagina().globalMatch(pagina);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Only the page's side is upper-cased, so a lower-case `call` would match no row.
        if (m.captured(1).toUpper() != call)
            continue;
        QString info = m.captured(4);
        info.remove(tag);
        out.append({m.captured(2), m.captured(3), info.trimmed()});
    }
    return out;
}

ClientQm7dir::ClientQm7dir(QString base) : m_base(std::move(base))
{
    while (m_base.endsWith(u'/'))
        m_base.chop(1);
}

QUrl ClientQm7dir::indirizzo(const QString& call) const
{
    QUrl u(m_base + QStringLiteral("/manager/man_result.php"));
    // The slash stays literal while other reserved characters are encoded: "F/AB1CD" gives
    // "call=F/AB1CD".
    u.setQuery(QStringLiteral("call=") + QString::fromLatin1(QUrl::toPercentEncoding(call, "/")), QUrl::StrictMode);
    return u;
}

ClientQm7dir::Esito ClientQm7dir::cerca(const QString& call, const QByteArray& user_agent,
                                        std::chrono::milliseconds timeout)
{
    RichiestaHttp r;
    r.url = indirizzo(call);
    r.intestazioni = {{"User-Agent", user_agent}};
    r.timeout = timeout;
    r.corpo_massimo = kCorpoMassimo;
    r.con_credenziali = false;
    const RispostaHttp risposta = m_http.invia(r);
    Esito e;
    if (risposta.fallita()) {
        e.errore = risposta.errore;
        e.annullato = risposta.annullata;
    } else if (!risposta.successo())
        e.errore = QStringLiteral("HTTP %1 %2 da %3")
                       .arg(risposta.status)
                       .arg(QString::fromLatin1(risposta.reason), r.url.host());
    else
        e.righe = leggi_pagina_manager(QString::fromLatin1(risposta.corpo), call);
    return e;
}

RicercaManagerBatch::RicercaManagerBatch(QStringList calls, OpzioniQm7dir opzioni, QObject* contesto,
                                         std::function<void(int, const QString&)> progresso,
                                         std::function<void(const Risultati&, int, bool)> fine)
    : m_calls(std::move(calls)), m_opzioni(std::move(opzioni)), m_client(m_opzioni.base), m_contesto(contesto),
      m_progresso(std::move(progresso)), m_fine(std::move(fine))
{
    // Started in the body, when every member that esegui() reads has been initialised.
    m_thread = std::thread([this] { esegui(); });
}

RicercaManagerBatch::~RicercaManagerBatch()
{
    ferma();
    if (m_thread.joinable())
        m_thread.join();
}

void RicercaManagerBatch::ferma()
{
    {
        // Setting the flag under the pause's mutex keeps the stop from falling between the
        // worker's test of it and its sleep, where the notification would be lost.
        std::lock_guard lock(m_pausa_mutex);
        m_stop = true;
    }
    // The cancellation persists, so a look-up that starts just after this call ends as cancelled
    // too.
    m_client.annulla();
    m_pausa.notify_all();
}

void RicercaManagerBatch::esegui()
{
    for (int i = 0; i < m_calls.size(); ++i) {
        if (m_stop) {
            m_fermata = true;
            break;
        }
        const QString call = m_calls.at(i);
        const ClientQm7dir::Esito e = m_client.cerca(call, ClientQm7dir::kUserAgentBatch, m_opzioni.timeout_batch);
        // A look-up cut short by the stop tells nothing of the callsign.
        if (e.annullato) {
            m_fermata = true;
            break;
        }
        if (!e.ok())
            ++m_falliti;
        std::optional<RigaManager> ultima;
        // Of several rows, the one lowest on the page is kept; a failed or empty look-up is still
        // recorded, without a manager.
        if (e.ok() && !e.righe.isEmpty())
            ultima = e.righe.last();
        m_risultati.append({call, ultima});
        // The callback gets the count done, not the index: i = 0 reports 1.
        QMetaObject::invokeMethod(
            m_contesto, [f = m_progresso, i, call] { f(i + 1, call); }, Qt::QueuedConnection);
        std::unique_lock lock(m_pausa_mutex);
        m_pausa.wait_for(lock, m_opzioni.pausa_batch, [this] { return m_stop.load(); });
    }
    // Set before the finish is posted, so in_corso() is already false when that callback runs.
    m_finito = true;
    QMetaObject::invokeMethod(
        m_contesto, [f = m_fine, r = m_risultati, falliti = m_falliti, fermata = m_fermata] { f(r, falliti, fermata); },
        Qt::QueuedConnection);
}

} // namespace ludrano::net
