#pragma once
// A hand on the real modal windows a command opens (the interactive prompts' message boxes and
// dialogs, not the scripted ones): each new window in front is handed, once, to the test's
// hand, which presses a key or a button in it as an operator would. A window still in front
// after the bound is closed and counted, so that a fault fails the test instead of hanging it.

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace ludrano::test {

class ManoSuiModali {
public:
    explicit ManoSuiModali(std::function<void(QWidget*)> mano,
                           std::chrono::milliseconds limite = std::chrono::seconds(60));

    // The class of each modal window met, in order.
    const QStringList& visti() const { return m_visti; }
    // Windows that had to be closed at the bound.
    int scaduti() const { return m_scaduti; }

    // The key as an operator's goes: to the widget with the focus in that window.
    static void premi(QWidget* finestra, Qt::Key tasto);

private:
    void guarda();

    std::function<void(QWidget*)> m_mano;
    std::chrono::milliseconds m_limite;
    QTimer m_timer;
    QPointer<QWidget> m_davanti;
    qint64 m_da = 0;
    QStringList m_visti;
    int m_scaduti = 0;
};

} // namespace ludrano::test
