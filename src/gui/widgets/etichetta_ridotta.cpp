#include "gui/widgets/etichetta_ridotta.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace ludrano {

namespace {
constexpr int kLarghezzaMinima = 40;
}

EtichettaRidotta::EtichettaRidotta(const QString& testo, QWidget* parent)
    : QLabel(testo, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize EtichettaRidotta::minimumSizeHint() const
{
    const QSize s = QLabel::minimumSizeHint();
    return {std::min(s.width(), kLarghezzaMinima), s.height()};
}

bool EtichettaRidotta::ridotta() const
{
    const QRect r = contentsRect();
    return fontMetrics().horizontalAdvance(text()) > r.width();
}

void EtichettaRidotta::paintEvent(QPaintEvent* event)
{
    aggiorna_suggerimento(); // the text may have changed since the last resize
    if (!ridotta()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    const QRect r = contentsRect();
    const QString corto = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(), corto, foregroundRole());
}

void EtichettaRidotta::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    aggiorna_suggerimento();
}

bool EtichettaRidotta::event(QEvent* e)
{
    const bool r = QLabel::event(e);
    if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange)
        aggiorna_suggerimento();
    return r;
}

void EtichettaRidotta::aggiorna_suggerimento()
{
    // Only a tooltip of our own is set or cleared here.
    const bool propria = property("_suggerimento_proprio").toBool();
    if (ridotta()) {
        setToolTip(text());
        setProperty("_suggerimento_proprio", true);
    } else if (propria) {
        setToolTip(QString());
        setProperty("_suggerimento_proprio", false);
    }
}

} // namespace ludrano
