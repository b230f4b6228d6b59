#pragma once
// The SDR Console backend: reads the receiver through SDR Console's CAT server on a serial
// port, in Kenwood TS-2000 commands ("FA;", "FB;", "MD;", "FA<11 digits>;"). It reads
// frequencies and mode and sets the frequency of VFO A; it has no mode setting, split or
// VFO swap, and starts no outside program.

#include "radio/radio_backend.h"

#include <QByteArray>

#include <atomic>

#include <memory>

class QSerialPort;

namespace ludrano {

// The time limits of one CAT exchange, which bound how long a silent server can hold the caller.
struct TempiCat {
    int lettura_ms = 200;   // each read of the reply, and the write of the command
    int risposta_ms = 1000; // the whole wait for the reply, counted from the end of the write
};

class SDRConsoleControl : public RadioBackend {
public:
    explicit SDRConsoleControl(QString porta = QStringLiteral("COM11"), int baud = 57600, TempiCat tempi = {});
    ~SDRConsoleControl() override;

    QString porta;
    int baud;

    // Closes the port when open and takes a new port name, and a new speed when one is given.
    void imposta_porta(const QString& nuova_porta, int nuovo_baud = 0);

    bool disponibile() override;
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
    // Closes the port; there is no program to end, so the answer is always false.
    bool chiudi_omnirig(bool forza = false) override;
    void interrompi() override { m_interrotto = true; }

    // One command and its reply: whether the command was written, and the reply text (possibly
    // empty, or without its ";" when the wait ran out). A port failure closes the port.
    struct Scambio {
        bool scritto = false;
        QString risposta;
    };
    Scambio _invia(const QByteArray& comando);
    void _chiudi();

private:
    std::optional<Hz> leggi_frequenza(const char* comando);

    TempiCat m_tempi;
    std::unique_ptr<QSerialPort> _ser;
    std::atomic<bool> m_interrotto{false};
};

} // namespace ludrano
