/*
 * Lets a label and a push button be squeezed below the width of their text and draws the text with
 * an ellipsis when that happens. Both cap the minimum width they report, then compare the full
 * text's width with the room inside the widget. The same comparison decides the tooltip, which
 * suggerimento_intero() sets or clears for both.
 */
#include "gui/widgets/etichetta_ridotta.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>

namespace ludrano {

namespace {
constexpr int kLarghezzaMinima = 40;

// Sets or clears the tooltip that shows a shortened text whole; a tooltip set by others stays.
void suggerimento_intero(QWidget* w, bool ridotto, const QString& testo)
{
    // The property marks a tooltip set here; on a widget that never had one it is unset and reads
    // as false, so nothing is cleared.
    const bool proprio = w->property("_suggerimento_proprio").toBool();
    if (ridotto) {
        w->setToolTip(testo);
        w->setProperty("_suggerimento_proprio", true);
    } else if (proprio) {
        w->setToolTip(QString());
        w->setProperty("_suggerimento_proprio", false);
    }
}
} // namespace

EtichettaRidotta::EtichettaRidotta(const QString& testo, QWidget* parent)
    : QLabel(testo, parent)
{
    // Preferred carries the shrink flag, which RigaACapo looks for before it takes width from an
    // item.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize EtichettaRidotta::minimumSizeHint() const
{
    const QSize s = QLabel::minimumSizeHint();
    // A text needing 180 px reports 40, one needing 25 still reports 25; the height is left alone.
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
    // QLabel's own painting is skipped on this path, so a style sheet's background and border have
    // to be drawn here.
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    const QRect r = contentsRect();
    const QString corto = fontMetrics().elidedText(text(), m_modo, r.width());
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
    // Both events can change the text's width without a resize. The base class handles them first,
    // so the new font is the one measured.
    if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange)
        aggiorna_suggerimento();
    return r;
}

void EtichettaRidotta::aggiorna_suggerimento()
{
    suggerimento_intero(this, ridotta(), text());
}

PulsanteRidotto::PulsanteRidotto(const QString& testo, QWidget* parent) : QPushButton(testo, parent) {}

QSize PulsanteRidotto::minimumSizeHint() const
{
    const QSize s = QPushButton::minimumSizeHint();
    return {std::min(s.width(), kLarghezzaMinima), s.height()};
}

bool PulsanteRidotto::ridotto() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style gives the room left inside the button's frame and padding, the same rectangle
    // paintEvent() shortens the text to.
    const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    return fontMetrics().horizontalAdvance(text()) > r.width();
}

void PulsanteRidotto::paintEvent(QPaintEvent*)
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const bool corto = ridotto();
    suggerimento_intero(this, corto, text());
    if (corto) {
        const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
        // Only the style option gets the short text; text() stays whole, so the next comparison
        // and the tooltip still use all of it.
        opt.text = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    }
    QStylePainter p(this);
    p.drawControl(QStyle::CE_PushButton, opt);
}

} // namespace ludrano
