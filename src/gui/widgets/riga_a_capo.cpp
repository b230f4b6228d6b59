/*
 * Lays items out on one row while their widths, shrunk as far as allowed, still fit, and otherwise
 * wraps them onto further rows. disponi() does both the measuring for heightForWidth() and the
 * placing for setGeometry(), so the height announced and the height used come from the same steps.
 * Empty items, such as hidden widgets, take neither room nor spacing.
 */
#include "gui/widgets/riga_a_capo.h"

#include <QWidget>

#include <algorithm>

namespace ludrano {

RigaACapo::RigaACapo(QWidget* parent, int spazio)
    : QLayout(parent)
    , _spazio(spazio)
{
}

// The layout owns its items, not the widgets in them: deleting an item leaves its widget to its
// parent.
RigaACapo::~RigaACapo()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// Marks the index the next added item will get. A second call moves the mark, and with nothing
// added afterwards no item is pushed.
void RigaACapo::aggiungi_spinta()
{
    _spinta = static_cast<int>(_items.size());
}

void RigaACapo::addItem(QLayoutItem* item)
{
    _items.append(item);
}

int RigaACapo::count() const
{
    return static_cast<int>(_items.size());
}

QLayoutItem* RigaACapo::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

QLayoutItem* RigaACapo::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    // Keeps the mark on the same item: with the mark at 3, taking item 1 moves it to 2. Taking
    // item 3 itself leaves the mark on the item that follows.
    if (_spinta > index)
        --_spinta;
    return _items.takeAt(index);
}

Qt::Orientations RigaACapo::expandingDirections() const
{
    return {};
}

bool RigaACapo::hasHeightForWidth() const
{
    return true;
}

int RigaACapo::heightForWidth(int width) const
{
    return disponi(QRect(0, 0, width, 0), false);
}

QSize RigaACapo::minimumSize() const
{
    // Any item may shrink to its own minimum; the height follows the width given.
    QSize s;
    for (const QLayoutItem* item : _items)
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The width of everything on one row at its preferred size: items of 50, 60 and 70 with spacing 6
// ask for 192 plus the margins.
QSize RigaACapo::sizeHint() const
{
    int w = 0, h = 0, n = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width();
        h = std::max(h, s.height());
        ++n;
    }
    const QMargins m = contentsMargins();
    return {w + std::max(0, n - 1) * _spazio + m.left() + m.right(), h + m.top() + m.bottom()};
}

void RigaACapo::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    disponi(rect, true);
}

int RigaACapo::disponi(const QRect& rect, bool applica) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int larghezza = std::max(1, area.width());
    const auto misura = [&](const QLayoutItem* item) {
        // The minimum wins over a smaller hint and the maximum limits both; the cut to the row's
        // width comes last, so it may go below the minimum.
        QSize s = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        s.setWidth(std::min(s.width(), larghezza));
        return s;
    };

    // Widths on one row: each item's preferred width, less what the items whose size policy
    // lets them shrink (labels that elide) give up when the row is short; none goes below its
    // minimum (its floor). A button keeps its width, whatever minimum it was given.
    QList<int> larghezze(_items.size(), 0), minimi(_items.size(), 0);
    int totale = 0, cedibile = 0, altezza_unica = 0, n = 0;
    for (int i = 0; i < _items.size(); ++i) {
        const QLayoutItem* item = _items[i];
        if (item->isEmpty())
            continue;
        const QSize s = misura(item);
        const QWidget* w = item->widget();
        // Items without a widget, such as spacers and nested layouts, count as able to shrink.
        const bool cede = !w || (w->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag);
        larghezze[i] = s.width();
        minimi[i] = cede ? std::min(s.width(), item->minimumSize().width()) : s.width();
        totale += s.width();
        cedibile += s.width() - minimi[i];
        altezza_unica = std::max(altezza_unica, s.height());
        ++n;
    }
    totale += std::max(0, n - 1) * _spazio;
    const QMargins m = contentsMargins();

    if (totale - cedibile <= larghezza) {
        // One row: the pushed items against the right end. What is missing comes off the
        // widest items that can shrink first (a short title keeps its text while a long
        // status line is cut): each is capped at one width, the widest that frees enough.
        if (const int manca = totale - larghezza; manca > 0) {
            // Width freed when items are capped at tetto. It can only fall as the cap rises, which
            // is what lets the search below halve its range.
            const auto liberato = [&](int tetto) {
                int r = 0;
                for (int i = 0; i < _items.size(); ++i)
                    r += std::max(0, larghezze[i] - std::max(tetto, minimi[i]));
                return r;
            };
            // A cap of 0 frees all of cedibile, which is enough here, so the search starts from a
            // valid value. For widths 200, 100 and 60 with minimums of 40 and spacing 6, a row of
            // 300 lacks 72: the cap becomes 128 and only the first item is cut.
            int basso = 0, alto = *std::max_element(larghezze.begin(), larghezze.end());
            while (basso < alto) {
                // Rounded up, or basso would stay where it is when alto is just one above it and
                // the loop would not end.
                const int medio = (basso + alto + 1) / 2;
                if (liberato(medio) >= manca)
                    basso = medio;
                else
                    alto = medio - 1;
            }
            for (int i = 0; i < _items.size(); ++i)
                larghezze[i] = std::min(larghezze[i], std::max(basso, minimi[i]));
        }
        const auto dimensione = [&](int i) { return QSize(larghezze[i], misura(_items[i]).height()); };
        int x = area.left();
        // One past the right edge, since QRect::right() is the last pixel inside. Each pushed item
        // takes its width and a spacing, one spacing too many, which is given back at the mark:
        // edge 300 with items 50 and 30 gives 208, so the first starts at 214 and the last ends at
        // 300.
        int destra = area.right() + 1;
        if (_spinta >= 0)
            for (int i = static_cast<int>(_items.size()) - 1; i >= _spinta; --i)
                if (!_items[i]->isEmpty())
                    destra -= larghezze[i] + _spazio;
        for (int i = 0; i < _items.size(); ++i) {
            QLayoutItem* item = _items[i];
            if (item->isEmpty())
                continue;
            if (i == _spinta)
                x = std::max(x, destra + _spazio);
            const QSize s = dimensione(i);
            if (applica)
                item->setGeometry(QRect(QPoint(x, area.top() + (altezza_unica - s.height()) / 2), s));
            x += s.width() + _spazio;
        }
        return altezza_unica + m.top() + m.bottom();
    }

    int x = area.left(), y = area.top(), altezza_riga = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize s = misura(item);
        // The first item of a row never wraps, so no row is left empty. In a width of 100, items
        // of 60 and 30 share a row (66 + 30 = 96), while a third of 40 would start at 102 and goes
        // to the next.
        if (x > area.left() && x + s.width() > area.left() + larghezza) {
            x = area.left();
            y += altezza_riga + _spazio;
            altezza_riga = 0;
        }
        if (applica)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + _spazio;
        altezza_riga = std::max(altezza_riga, s.height());
    }
    // The last row's height is added here, as y moves down only when a new row begins.
    return y + altezza_riga - area.top() + m.top() + m.bottom();
}

} // namespace ludrano
