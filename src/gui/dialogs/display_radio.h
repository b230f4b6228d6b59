#pragma once
// The live radio display: a small always-on-top window that shows both VFOs of the rig with
// mode and band, read from one rig backend every second while it is open, and a button that
// logs the reading.

#include "radio/lettura_radio.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ludrano {

class RadioBackend;

class DisplayRadioWindow : public QWidget {
    Q_OBJECT

public:
    // `radio` outlives the window; `su_lettura` receives each reading that has a frequency,
    // `logga` runs on the log button. The window is deleted when it closes.
    DisplayRadioWindow(QWidget* parent, RadioBackend* radio, std::function<void(const LetturaRadio&)> su_lettura,
                       std::function<void()> logga, int poll_ms = 1000);

    // Asks for one reading, unless one is still awaited; the next is asked for poll_ms after
    // it has been shown, while the window is open.
    void _poll();
    bool in_attesa() const { return m_in_attesa; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Vfo {
        QLabel* freq = nullptr;
        QLabel* modo = nullptr;
        QLabel* banda = nullptr;
    };
    Vfo crea_vfo(QWidget* parent, const char* nome, const QString& didascalia, const char* colore);
    void mostra_stato(const QString& testo, const char* colore);
    struct Lettura {
        std::pair<std::optional<Hz>, std::optional<Hz>> hz;
        std::pair<std::optional<QString>, std::optional<QString>> modi;
    };
    void mostra(const Lettura& l);

    RadioBackend* m_radio;
    std::function<void(const LetturaRadio&)> m_su_lettura;
    std::function<void()> m_logga;
    int m_poll_ms;
    QTimer m_timer;
    bool m_chiusa = false;
    bool m_in_attesa = false;
    QLabel* m_punto = nullptr;
    QLabel* m_stato = nullptr;
    Vfo m_a, m_b;
};

} // namespace ludrano
