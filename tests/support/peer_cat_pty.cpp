/*
 * Opens a pseudo-terminal and serves its master side on a worker thread, which gathers bytes into
 * commands ending in ";", records each and writes back its scripted pieces. Script, record and
 * held commands are shared with the test's thread under one mutex, and a condition variable wakes
 * the worker when an answer is let go or the server ends.
 */
#include "peer_cat_pty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace ludrano::test {

PeerCatPty::PeerCatPty()
{
    // Raw mode, so the line neither echoes nor translates bytes.
    termios crudo{};
    cfmakeraw(&crudo);
    char nome[256] = {};
    if (openpty(&m_master, &m_slave, nome, &crudo, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_percorso = QString::fromLocal8Bit(nome);
    m_thread = std::thread([this] { ciclo(); });
}

PeerCatPty::~PeerCatPty()
{
    chiudi();
    // The peer's own slave descriptor stays open until here, so the master sees no hang-up when
    // the other side closes the device.
    if (m_slave >= 0)
        ::close(m_slave);
}

void PeerCatPty::rispondi(const QByteArray& comando, const QByteArray& risposta)
{
    rispondi(comando, QList<Pezzo>{{risposta, 0}});
}

void PeerCatPty::rispondi(const QByteArray& comando, const QList<Pezzo>& pezzi)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_risposte[comando] = pezzi;
}

void PeerCatPty::invia(const QByteArray& byte)
{
    scrivi(byte);
}

QList<QByteArray> PeerCatPty::comandi() const
{
    // A copy that shares nothing with the list the peer's thread goes on growing: a shared
    // copy would let that thread reallocate storage whose count this thread still changes.
    const std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> copia;
    copia.reserve(m_comandi.size());
    for (const QByteArray& c : m_comandi)
        copia.append(QByteArray(c.constData(), c.size()));
    return copia;
}

void PeerCatPty::trattieni(const QByteArray& comando)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_trattenuti.insert(comando);
}

void PeerCatPty::rilascia()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_trattenuti.clear();
    }
    m_sblocco.notify_all();
}

int PeerCatPty::trattenuti() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // At most 1: the single worker stops at the first held command and takes up no later one.
    return m_in_attesa;
}

int PeerCatPty::in_arrivo() const
{
    int n = 0;
    return m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &n) == 0 ? n : 0;
}

void PeerCatPty::chiudi()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex although atomic: otherwise the worker could test it, miss the
        // notification and then wait for good.
        m_fine = true;
    }
    m_sblocco.notify_all();
    // The worker uses the master, so it must end before the descriptor is closed. A second call
    // finds nothing to join or close.
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PeerCatPty::scrivi(const QByteArray& byte)
{
    qsizetype scritti = 0;
    while (scritti < byte.size() && m_master >= 0) {
        // A write may take only part of the bytes; the loop sends the rest.
        const ssize_t n = ::write(m_master, byte.constData() + scritti, static_cast<size_t>(byte.size() - scritti));
        if (n <= 0)
            return;
        scritti += n;
    }
}

void PeerCatPty::ciclo()
{
    QByteArray comando;
    while (!m_fine) {
        // The 20 ms limit lets the loop notice m_fine on a silent line.
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buf[256];
        const ssize_t n = (p.revents & POLLIN) ? ::read(m_master, buf, sizeof buf) : 0;
        if (n <= 0) {
            // After a hang-up poll returns at once, and this pause keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            // Kept across reads: "FA" followed by ";IF;" gives "FA;" and then "IF;".
            comando += buf[i];
            if (buf[i] != ';')
                continue;
            QList<Pezzo> pezzi;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_comandi << comando;
                // Taken before the hold, so an answer changed meanwhile serves only later
                // commands.
                pezzi = m_risposte.value(comando);
                if (m_trattenuti.contains(comando)) {
                    ++m_in_attesa;
                    // Waiting frees the mutex, so the test can still call the other methods.
                    m_sblocco.wait(lock, [&] { return m_fine || !m_trattenuti.contains(comando); });
                    --m_in_attesa;
                }
            }
            if (m_fine)
                return;
            comando.clear();
            // Pauses and writes happen outside the lock.
            for (const Pezzo& pezzo : pezzi) {
                if (pezzo.ritardo_ms > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pezzo.ritardo_ms));
                scrivi(pezzo.byte);
            }
        }
    }
}

} // namespace ludrano::test
