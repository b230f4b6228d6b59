/*
 * Polls the active modal window every 10 ms from a timer, which goes on firing inside the event
 * loop of that window. A window newly in front is noted and passed on to the hand, and the time it
 * stays there is measured on later ticks.
 */
#include "mano_sui_modali.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>

namespace ludrano::test {

ManoSuiModali::ManoSuiModali(std::function<void(QWidget*)> mano, std::chrono::milliseconds limite)
    : m_mano(std::move(mano)), m_limite(limite)
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { guarda(); });
    m_timer.start();
}

void ManoSuiModali::premi(QWidget* finestra, Qt::Key tasto)
{
    QWidget* fuoco = finestra->focusWidget();
    QTest::keyClick(fuoco ? fuoco : finestra, tasto);
}

void ManoSuiModali::guarda()
{
    QWidget* m = QApplication::activeModalWidget();
    if (!m)
        return;
    const qint64 ora = QDeadlineTimer::current().deadline();
    if (m != m_davanti) {
        m_davanti = m;
        m_da = ora;
        m_visti << QString::fromLatin1(m->metaObject()->className());
        // Off this slot, so that a window the hand's key opens in its turn is watched too.
        QTimer::singleShot(0, m, [this, m] { m_mano(m); });
        return;
    }
    if (ora - m_da > m_limite.count()) {
        ++m_scaduti;
        // The bound starts again, so a window that refuses to close is counted once per bound, not
        // on each tick.
        m_da = ora;
        if (auto* d = qobject_cast<QDialog*>(m))
            d->done(QDialog::Rejected);
        else
            m->close();
    }
}

} // namespace ludrano::test
