#include "gui/lavoro_servizio.h"

namespace ludrano {

void LavoroServizio::Canale::consegna(std::function<void()> f) const
{
    QMetaObject::invokeMethod(
        m_ricevente,
        [s = m_stato, f = std::move(f)] {
            if (!s->fermato.load())
                f();
        },
        Qt::QueuedConnection);
}

bool LavoroServizio::Canale::pausa(std::chrono::milliseconds d) const
{
    std::unique_lock lock(m_stato->mutex);
    return !m_stato->sveglia.wait_for(lock, d, [this] { return m_stato->fermato.load(); });
}

LavoroServizio::LavoroServizio() : m_ricevente(std::make_unique<QObject>()) {}

LavoroServizio::~LavoroServizio()
{
    ferma();
    if (m_worker.joinable())
        m_worker.join();
    // What the worker posted meanwhile is dropped with the receiver.
}

bool LavoroServizio::avvia(std::function<void(const Canale&)> lavoro, std::function<void()> interrompi)
{
    if (in_corso())
        return false;
    m_stato = std::make_shared<Stato>();
    m_interrompi = std::move(interrompi);
    m_worker = std::thread([this, canale = Canale(m_stato, m_ricevente.get()), lavoro = std::move(lavoro)]() mutable {
        lavoro(canale);
        // The end comes after every delivery of the job, and the job's own state (its client,
        // its copies of the records) is released on the UI thread with it.
        QMetaObject::invokeMethod(
            m_ricevente.get(),
            [this, lavoro = std::move(lavoro)]() mutable {
                lavoro = nullptr;
                termina();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void LavoroServizio::ferma()
{
    if (!in_corso() || m_stato->fermato.load())
        return;
    {
        std::lock_guard lock(m_stato->mutex);
        m_stato->fermato = true;
    }
    m_stato->sveglia.notify_all();
    if (m_interrompi)
        m_interrompi();
}

void LavoroServizio::termina()
{
    m_worker.join();
    m_interrompi = nullptr;
    if (al_termine)
        al_termine();
}

} // namespace ludrano
