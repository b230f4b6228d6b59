#pragma once
// A scripted DX cluster node on 127.0.0.1 (a free port) for tests of the cluster link. Every
// connection it accepts plays the script: writes, pauses, a close. It records what each client
// sent. It runs on the test's own thread, so tests wait with QTest::qWaitFor.
//
//   NodoCluster nodo({Passo::scrivi("login: "), Passo::pausa(50), Passo::chiudi()});
//   link.connetti("127.0.0.1", nodo.porta(), "QX0VEK");
//   QTest::qWaitFor([&] { return nodo.ricevuti() == "QX0VEK\r\n"; });

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace ludrano::test {

struct Passo {
    enum Tipo { Scrivi, Pausa, Chiudi, AttendiRiga } tipo;
    QByteArray byte;
    int ms = 0;

    static Passo scrivi(QByteArray b) { return {Scrivi, std::move(b), 0}; }
    static Passo pausa(int ms) { return {Pausa, {}, ms}; }
    static Passo chiudi() { return {Chiudi, {}, 0}; }
    // Goes on once the client has sent a whole line (its login), however long that takes.
    static Passo attendi_riga() { return {AttendiRiga, {}, 0}; }
};

class NodoCluster : public QObject {
public:
    explicit NodoCluster(std::vector<Passo> copione = {});
    ~NodoCluster() override;

    quint16 porta() const { return m_porta; }
    // The script of the connections accepted from now on.
    void imposta_copione(std::vector<Passo> copione) { m_copione = std::move(copione); }

    // Connections accepted so far, and those still open.
    int connessioni() const { return static_cast<int>(m_conn.size()); }
    int aperte() const;
    // What connection i sent (the last one when i is -1); empty when there is none.
    QByteArray ricevuti(int i = -1) const;
    // What connection i had sent when its script came to step `passo` (counted from 0): what
    // came before that step and not after it. Empty when the script has not come that far.
    QByteArray ricevuti_prima(std::size_t passo, int i = -1) const;
    // Writes to connection i (the last one when -1) at once.
    void invia(const QByteArray& byte, int i = -1);
    // Closes every open connection.
    void chiudi_tutte();

private:
    struct Connessione {
        QPointer<QTcpSocket> sock;
        QByteArray ricevuti;
        std::vector<qsizetype> al_passo; // the size of ricevuti as each step began
    };
    void accetta();
    void esegui(std::size_t conn, std::size_t passo);
    std::optional<std::size_t> indice(int i) const;

    QTcpServer* m_server;
    quint16 m_porta = 0;
    std::vector<Passo> m_copione;
    std::vector<Connessione> m_conn;
};

// A port on 127.0.0.1 where nobody listens (a connection there is refused).
quint16 porta_chiusa();

} // namespace ludrano::test
