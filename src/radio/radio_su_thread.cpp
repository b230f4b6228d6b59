#include "radio/radio_su_thread.h"

namespace ludrano {

RadioSuThread::RadioSuThread(std::unique_ptr<RadioBackend> interno) : m_interno(std::move(interno))
{
    m_thread.setObjectName(QStringLiteral("radio"));
    m_contesto = new QObject;
    m_contesto->moveToThread(&m_thread);
    m_thread.start();
    m_disponibile = attendi([](RadioBackend& r) { return r.disponibile(); });
}

RadioSuThread::~RadioSuThread()
{
    m_fine = true;
    aspetta([this] { m_interno.reset(); });
    m_thread.quit();
    m_thread.wait();
    delete m_contesto; // its thread has ended
}

void RadioSuThread::posta(std::function<void()> lavoro)
{
    QMetaObject::invokeMethod(
        m_contesto,
        [this, lavoro = std::move(lavoro)] {
            if (!m_fine)
                lavoro();
        },
        Qt::QueuedConnection);
}

void RadioSuThread::aspetta(const std::function<void()>& lavoro) const
{
    QMetaObject::invokeMethod(m_contesto, lavoro, Qt::BlockingQueuedConnection);
}

void RadioSuThread::esegui(std::function<void(RadioBackend&)> lavoro)
{
    posta([this, lavoro = std::move(lavoro)] { lavoro(*m_interno); });
}

bool RadioSuThread::connetti(bool avvia_se_serve)
{
    return attendi([=](RadioBackend& r) { return r.connetti(avvia_se_serve); });
}

bool RadioSuThread::_assicura()
{
    return attendi([](RadioBackend& r) { return r._assicura(); });
}

std::optional<Hz> RadioSuThread::get_freq()
{
    return attendi([](RadioBackend& r) { return r.get_freq(); });
}

std::pair<std::optional<Hz>, std::optional<Hz>> RadioSuThread::get_freq_ab()
{
    return attendi([](RadioBackend& r) { return r.get_freq_ab(); });
}

std::optional<QString> RadioSuThread::get_modo()
{
    return attendi([](RadioBackend& r) { return r.get_modo(); });
}

std::pair<std::optional<QString>, std::optional<QString>> RadioSuThread::get_modo_ab()
{
    return attendi([](RadioBackend& r) { return r.get_modo_ab(); });
}

bool RadioSuThread::set_freq(Hz hz)
{
    return attendi([=](RadioBackend& r) { return r.set_freq(hz); });
}

bool RadioSuThread::set_modo(const QString& modo, bool dig_come_usbd)
{
    return attendi([&](RadioBackend& r) { return r.set_modo(modo, dig_come_usbd); });
}

bool RadioSuThread::qsy(Hz hz, const std::optional<QString>& modo, bool dig_come_usbd, bool usa_bandplan)
{
    return attendi([&](RadioBackend& r) { return r.qsy(hz, modo, dig_come_usbd, usa_bandplan); });
}

std::optional<bool> RadioSuThread::is_split()
{
    return attendi([](RadioBackend& r) { return r.is_split(); });
}

std::optional<bool> RadioSuThread::toggle_split()
{
    return attendi([](RadioBackend& r) { return r.toggle_split(); });
}

bool RadioSuThread::vfo_swap()
{
    return attendi([](RadioBackend& r) { return r.vfo_swap(); });
}

std::optional<QString> RadioSuThread::nome_radio()
{
    return attendi([](RadioBackend& r) { return r.nome_radio(); });
}

bool RadioSuThread::chiudi_omnirig(bool forza)
{
    return attendi([=](RadioBackend& r) { return r.chiudi_omnirig(forza); });
}

bool RadioSuThread::avviato_da_noi() const
{
    bool avviato = false;
    aspetta([&] { avviato = m_interno->avviato_da_noi(); });
    return avviato;
}

QString RadioSuThread::diagnostica()
{
    return attendi([](RadioBackend& r) { return r.diagnostica(); });
}

} // namespace ludrano
