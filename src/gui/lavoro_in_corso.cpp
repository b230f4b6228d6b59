#include "gui/lavoro_in_corso.h"

#include <QGuiApplication>
#include <QLabel>

namespace ludrano {

LavoroInCorso::LavoroInCorso(QLabel* stato, const QString& testo) : m_stato(stato), m_testo(testo)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_stato && !m_testo.isEmpty()) {
        m_testo_prima = m_stato->text();
        m_stile_prima = m_stato->styleSheet();
        m_stato->setText(m_testo);
        // The whole window, not the label alone: a dialog that just closed over it (the save
        // dialog) would stay painted there until the road ends.
        m_stato->window()->repaint();
    }
}

LavoroInCorso::~LavoroInCorso()
{
    fine();
}

void LavoroInCorso::fine()
{
    if (!m_attivo)
        return;
    m_attivo = false;
    QGuiApplication::restoreOverrideCursor();
    if (m_stato && !m_testo.isEmpty() && m_stato->text() == m_testo) {
        m_stato->setText(m_testo_prima);
        m_stato->setStyleSheet(m_stile_prima);
    }
}

} // namespace ludrano
