#pragma once
// A stand-in for SDR Console's CAT server on the master side of a pseudo-terminal. The
// backend under test opens percorso(); the peer reads its commands on a thread of its own
// and answers each from a script: whole, in timed pieces, half, with garbage, or not at all.
// An answer can be held back until the test lets it go, so an exchange stays "in flight" for
// as long as the test needs, however slow the machine.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ludrano::test {

class PeerCatPty {
public:
    struct Pezzo {
        QByteArray byte;
        int ritardo_ms = 0; // pause before this piece
    };

    PeerCatPty();
    ~PeerCatPty();
    PeerCatPty(const PeerCatPty&) = delete;
    PeerCatPty& operator=(const PeerCatPty&) = delete;

    // The device path of the slave side, for the serial port.
    QString percorso() const { return m_percorso; }
    bool pronto() const { return m_master >= 0; }

    // The answer to a command ("FA;"); a command with no answer gets nothing back.
    void rispondi(const QByteArray& comando, const QByteArray& risposta);
    void rispondi(const QByteArray& comando, const QList<Pezzo>& pezzi);
    // Bytes sent at once, unasked.
    void invia(const QByteArray& byte);
    // From now on the answer to `comando` waits until rilascia(); the commands that follow it
    // wait behind it, as on a serial line.
    void trattieni(const QByteArray& comando);
    // Sends the answers held so far and holds no more.
    void rilascia();
    // Commands received whose answer is being held right now.
    int trattenuti() const;
    // Bytes written to the line that the other side has not read yet.
    int in_arrivo() const;
    // The commands received so far, each with its ";".
    QList<QByteArray> comandi() const;
    // Ends the server: the master side closes and the line hangs up.
    void chiudi();

private:
    void ciclo();
    void scrivi(const QByteArray& byte);

    int m_master = -1;
    int m_slave = -1;
    QString m_percorso;
    std::atomic<bool> m_fine{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_sblocco;
    QMap<QByteArray, QList<Pezzo>> m_risposte;
    QSet<QByteArray> m_trattenuti;
    int m_in_attesa = 0;
    QList<QByteArray> m_comandi;
    std::thread m_thread;
};

} // namespace ludrano::test
