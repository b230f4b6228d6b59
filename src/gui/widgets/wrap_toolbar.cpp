#include "gui/widgets/wrap_toolbar.h"

#include <QTimer>

#include <algorithm>

namespace ludrano {

WrapToolbar::WrapToolbar(QWidget* parent, Qt::WindowFlags f)
    : QFrame(parent, f)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(ALTEZZA_RIGA_UNICA);
}

void WrapToolbar::add(QWidget* widget, bool is_sep)
{
    if (!widget)
        return;
    if (widget->parentWidget() != this)
        widget->setParent(this);
    _items.append({widget, is_sep});
    disponi_su_una_riga();
    // A rebuild need not come with a size change: lay out for the current width as well.
    pianifica_relayout();
}

void WrapToolbar::clear()
{
    for (const Voce& voce : std::as_const(_items)) {
        if (!voce.widget)
            continue;
        // Deferred, because the rebuild may run from a click of one of these buttons.
        voce.widget->hide();
        voce.widget->deleteLater();
    }
    _items.clear();
}

std::optional<QSize> WrapToolbar::dimensione_richiesta(const Voce& voce) const
{
    if (!voce.widget || voce.widget->parentWidget() != this)
        return std::nullopt;
    const QWidget* w = voce.widget;
    // What a layout would give it: the hint within its minimum and maximum sizes.
    return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

void WrapToolbar::_relayout()
{
    const int larghezza = width();
    if (larghezza < 10)
        return; // not laid out yet
    int necessaria = 2 * PX;
    for (const Voce& voce : std::as_const(_items)) {
        if (const auto s = dimensione_richiesta(voce))
            necessaria += s->width() + GAP;
    }
    if (necessaria <= larghezza)
        disponi_su_una_riga();
    else
        disponi_su_piu_righe(larghezza);
}

void WrapToolbar::disponi_su_una_riga()
{
    int x = contentsRect().left();
    for (const Voce& voce : std::as_const(_items)) {
        const auto s = dimensione_richiesta(voce);
        if (!s)
            continue;
        const int margine = voce.separatore ? 1 : 2;
        x += margine;
        voce.widget->setGeometry(x, (ALTEZZA_RIGA_UNICA - s->height()) / 2, s->width(), s->height());
        voce.widget->show();
        x += s->width() + margine;
    }
    setFixedHeight(ALTEZZA_RIGA_UNICA);
}

void WrapToolbar::disponi_su_piu_righe(int larghezza)
{
    for (const Voce& voce : std::as_const(_items)) {
        if (dimensione_richiesta(voce))
            voce.widget->hide();
    }
    int x = PX, y = PY, altezza_riga = 0;
    for (const Voce& voce : std::as_const(_items)) {
        const auto s = dimensione_richiesta(voce);
        if (!s)
            continue;
        const int w = s->width() + GAP;
        // A separator never opens a row, and the first item of a row always goes on it.
        if (!voce.separatore && x + w > larghezza - PX && x > PX) {
            x = PX;
            y += altezza_riga + GAP;
            altezza_riga = 0;
        }
        voce.widget->setGeometry(x, y, s->width(), s->height());
        voce.widget->show();
        x += w;
        altezza_riga = std::max(altezza_riga, s->height());
    }
    setFixedHeight(y + altezza_riga + PY + 2);
}

void WrapToolbar::pianifica_relayout()
{
    QTimer::singleShot(RITARDO_RELAYOUT_MS, this, &WrapToolbar::_relayout);
}

void WrapToolbar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    pianifica_relayout();
}

void WrapToolbar::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    pianifica_relayout();
}

} // namespace ludrano
