#pragma once
// A rig backend run on a thread of its own, so that a rig that answers slowly or not at all
// never holds the window: the backend is used only on that thread (a serial port it opens is
// created and read there), and each answer comes back to the caller's thread as a queued
// call. `esegui_radio` lets a caller treat this and a backend that runs in place alike.

#include "radio/radio_backend.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace ludrano {

class RadioSuThread : public QObject, public RadioBackend {
public:
    // Takes a backend that has not been used yet; from now on it lives on the new thread.
    explicit RadioSuThread(std::unique_ptr<RadioBackend> interno);
    // Skips the work still queued, waits for the operation under way, and destroys the
    // backend on its own thread.
    ~RadioSuThread() override;

    // Runs lavoro(backend) on the backend's thread, after the work queued before it, and hands
    // the answer to consegna on this object's thread, unless `destinatario` is gone by then.
    template <typename Lavoro, typename Consegna>
    void esegui(QObject* destinatario, Lavoro lavoro, Consegna consegna)
    {
        using Esito = std::invoke_result_t<Lavoro&, RadioBackend&>;
        posta([this, dest = QPointer<QObject>(destinatario), lavoro = std::move(lavoro),
               consegna = std::move(consegna)]() mutable {
            auto esito = std::make_shared<Esito>(lavoro(*m_interno));
            QMetaObject::invokeMethod(
                this,
                [dest = std::move(dest), consegna = std::move(consegna), esito = std::move(esito)]() mutable {
                    if (dest)
                        consegna(std::move(*esito));
                },
                Qt::QueuedConnection);
        });
    }
    // Work whose answer nobody waits for, in the same queue.
    void esegui(std::function<void(RadioBackend&)> lavoro);
    // Runs lavoro on the backend's thread and waits for it: for the rare caller that cannot
    // go on without the answer.
    template <typename Lavoro>
    auto attendi(Lavoro lavoro) -> std::invoke_result_t<Lavoro&, RadioBackend&>
    {
        using Esito = std::invoke_result_t<Lavoro&, RadioBackend&>;
        std::optional<Esito> esito;
        aspetta([&] { esito.emplace(lavoro(*m_interno)); });
        return std::move(*esito);
    }

    RadioSuThread* su_thread() override { return this; }

    // The operations of the interface wait for the backend's thread (see `attendi`), except
    // disponibile, which is worked out once when this object is made.
    bool disponibile() override { return m_disponibile; }
    bool connetti(bool avvia_se_serve = true) override;
    bool _assicura() override;
    std::optional<Hz> get_freq() override;
    std::pair<std::optional<Hz>, std::optional<Hz>> get_freq_ab() override;
    std::optional<QString> get_modo() override;
    std::pair<std::optional<QString>, std::optional<QString>> get_modo_ab() override;
    bool set_freq(Hz hz) override;
    bool set_modo(const QString& modo, bool dig_come_usbd = true) override;
    bool qsy(Hz hz, const std::optional<QString>& modo = std::nullopt, bool dig_come_usbd = true,
             bool usa_bandplan = true) override;
    std::optional<bool> is_split() override;
    std::optional<bool> toggle_split() override;
    bool vfo_swap() override;
    std::optional<QString> nome_radio() override;
    bool chiudi_omnirig(bool forza = false) override;
    bool avviato_da_noi() const override;
    QString diagnostica() override;

private:
    void posta(std::function<void()> lavoro);
    void aspetta(const std::function<void()>& lavoro) const;

    std::unique_ptr<RadioBackend> m_interno;
    QThread m_thread;
    QObject* m_contesto = nullptr; // lives on m_thread; the queued work runs through it
    std::atomic<bool> m_fine{false};
    bool m_disponibile = false;
};

// Runs lavoro(radio) and hands its answer to consegna: on the backend's own thread, with the
// answer coming back later unless `destinatario` is gone, when the backend has one; at once
// and in place otherwise.
template <typename Lavoro, typename Consegna>
void esegui_radio(RadioBackend& radio, QObject* destinatario, Lavoro lavoro, Consegna consegna)
{
    if (RadioSuThread* t = radio.su_thread())
        t->esegui(destinatario, std::move(lavoro), std::move(consegna));
    else
        consegna(lavoro(radio));
}

} // namespace ludrano
