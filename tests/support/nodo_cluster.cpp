/*
 * Plays a script on each accepted connection, driven by the event loop of the thread that owns the
 * object. Accepting a socket adds a record and starts the script at step 0; a step that must wait
 * leaves the function and comes back through a timer, so nothing blocks. Received bytes pile up
 * per connection, with a mark of how many had come as each step began.
 */
#include "nodo_cluster.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ludrano::test {

NodoCluster::NodoCluster(std::vector<Passo> copione) : m_server(new QTcpServer(this)), m_copione(std::move(copione))
{
    // Port 0 lets the system pick a free one, read back on the next line.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_porta = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &NodoCluster::accetta);
}

NodoCluster::~NodoCluster()
{
    // The sockets are children, deleted by the base destructor after m_conn is gone, so their
    // signals are cut while the list still stands.
    for (Connessione& c : m_conn)
        if (c.sock)
            c.sock->disconnect();
}

void NodoCluster::accetta()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        s->setParent(this);
        // The lambda and the timers keep an index, because push_back may move the records and
        // leave a reference dangling.
        const std::size_t n = m_conn.size();
        m_conn.push_back({s, {}, {}});
        connect(s, &QTcpSocket::readyRead, this, [this, n] { m_conn[n].ricevuti += m_conn[n].sock->readAll(); });
        esegui(n, 0);
    }
}

void NodoCluster::esegui(std::size_t conn, std::size_t passo)
{
    const std::vector<Passo> copione = m_copione;
    for (; passo < copione.size(); ++passo) {
        QTcpSocket* s = m_conn[conn].sock;
        if (!s)
            return;
        const Passo& p = copione[passo];
        // What has come so far counts as before this step, also when it waits unread.
        Connessione& c = m_conn[conn];
        c.ricevuti += s->readAll();
        if (c.al_passo.size() <= passo)
            c.al_passo.resize(passo + 1, -1);
        // Only the first arrival counts, as a waiting step is entered again every 5 ms. If a
        // 4-byte login comes during step 1, the mark of step 1 stays 0 and that of step 2 is 4.
        if (c.al_passo[passo] < 0)
            c.al_passo[passo] = c.ricevuti.size();
        switch (p.tipo) {
        case Passo::Scrivi:
            s->write(p.byte);
            s->flush();
            break;
        case Passo::Pausa:
            QTimer::singleShot(p.ms, this, [this, conn, passo] { esegui(conn, passo + 1); });
            return;
        case Passo::Chiudi:
            s->disconnectFromHost();
            return;
        case Passo::AttendiRiga:
            // Looks at all bytes since the connection opened, so a line that came earlier also
            // satisfies it.
            if (!m_conn[conn].ricevuti.contains('\n')) {
                QTimer::singleShot(5, this, [this, conn, passo] { esegui(conn, passo); });
                return;
            }
            break;
        }
    }
}

int NodoCluster::aperte() const
{
    int n = 0;
    for (const Connessione& c : m_conn)
        n += c.sock && c.sock->state() == QAbstractSocket::ConnectedState;
    return n;
}

std::optional<std::size_t> NodoCluster::indice(int i) const
{
    // With no connections the subtraction wraps around; the empty test on the next line catches
    // that.
    const std::size_t k = i < 0 ? m_conn.size() - 1 : static_cast<std::size_t>(i);
    return m_conn.empty() || k >= m_conn.size() ? std::nullopt : std::optional(k);
}

QByteArray NodoCluster::ricevuti(int i) const
{
    const std::optional<std::size_t> k = indice(i);
    return k ? m_conn[*k].ricevuti : QByteArray();
}

QByteArray NodoCluster::ricevuti_prima(std::size_t passo, int i) const
{
    const std::optional<std::size_t> k = indice(i);
    if (!k || passo >= m_conn[*k].al_passo.size() || m_conn[*k].al_passo[passo] < 0)
        return {};
    return m_conn[*k].ricevuti.left(m_conn[*k].al_passo[passo]);
}

void NodoCluster::invia(const QByteArray& byte, int i)
{
    const std::optional<std::size_t> k = indice(i);
    if (k && m_conn[*k].sock) {
        m_conn[*k].sock->write(byte);
        m_conn[*k].sock->flush();
    }
}

void NodoCluster::chiudi_tutte()
{
    for (Connessione& c : m_conn)
        if (c.sock)
            c.sock->disconnectFromHost();
}

quint16 porta_chiusa()
{
    // Listens for a moment only to get a free port number, then gives it up.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace ludrano::test
