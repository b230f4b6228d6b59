#pragma once
// A rig backend run on a thread of its own, so that a rig that answers slowly or not at all
// never holds the window: the backend is used only on that thread (a serial port it opens is
// created and read there), and each answer comes back to the UI thread as a queued call.
// `esegui_radio` lets a caller treat this and a backend that runs in place alike.

#include "radio/radio_backend.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace ludrano {

class RadioSuThread : public QObject, public RadioBackend {
public:
    // Takes a backend that has not been used yet; from now on it lives on the new thread.
    explicit RadioSuThread(std::unique_ptr<RadioBackend> interno);
    // Returns at once: the work still queued is dropped, and the thread destroys the backend
    // (closing its port) once the exchange under way, if any, has ended; then the thread ends.
    ~RadioSuThread() override;

    // Waits until the threads of every destroyed RadioSuThread have ended. The application
    // does so as it is destroyed; tests call it to start the next case clean.
    static void attendi_chiusure();
    // How many of those threads have not ended yet.
    static int in_chiusura();

    // Runs lavoro(backend) on the backend's thread, after the work queued before it, and hands
    // the answer to consegna on the UI thread, unless `destinatario` is gone by then or this
    // object was destroyed meanwhile.
    template <typename Lavoro, typename Consegna>
    void esegui(QObject* destinatario, Lavoro lavoro, Consegna consegna)
    {
        using Esito = std::invoke_result_t<Lavoro&, RadioBackend&>;
        posta([dest = QPointer<QObject>(destinatario), lavoro = std::move(lavoro),
               consegna = std::move(consegna)](RadioBackend& r) mutable -> std::function<void()> {
            auto esito = std::make_shared<Esito>(lavoro(r));
            return [dest = std::move(dest), consegna = std::move(consegna), esito = std::move(esito)]() mutable {
                if (dest)
                    consegna(std::move(*esito));
            };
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
        aspetta([&](RadioBackend& r) { esito.emplace(lavoro(r)); });
        return std::move(*esito);
    }

    RadioSuThread* su_thread() override { return this; }

    // The operations of the interface wait for the backend's thread (see `attendi`), except
    // disponibile, which is worked out once when this object is made, and avviato_da_noi,
    // the backend's answer after its latest operation.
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
    // What the queued work shares with the thread, which may outlive this object.
    struct Stato {
        std::unique_ptr<RadioBackend> interno;
        std::atomic<bool> fine{false};
        std::atomic<bool> avviato{false};
    };

    // Queues lavoro; what it returns, when anything, runs afterwards on the UI thread.
    void posta(std::function<std::function<void()>(RadioBackend&)> lavoro);
    void aspetta(const std::function<void(RadioBackend&)>& lavoro) const;

    std::shared_ptr<Stato> m_stato;
    QThread* m_thread = nullptr;
    QObject* m_contesto = nullptr; // lives on m_thread; the queued work runs through it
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
