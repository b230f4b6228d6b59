#include "gui/righe_in_cima.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace ludrano {

namespace {

bool selezione_in_vista(const QTableView* t)
{
    const int primo = t->rowAt(0);
    if (primo < 0)
        return false;
    int ultimo = t->rowAt(t->viewport()->height() - 1);
    if (ultimo < 0)
        ultimo = t->model()->rowCount() - 1;
    const QItemSelectionModel* sel = t->selectionModel();
    for (int r = primo; r <= ultimo; ++r)
        if (sel->isRowSelected(r, {}))
            return true;
    return false;
}

int altezza_riga(const QTableView* t)
{
    return std::max(1, t->verticalHeader()->defaultSectionSize());
}

} // namespace

std::optional<PrimaDellaCima> prima_della_cima(const QTableView* t, int k, int massimo)
{
    const QScrollBar* barra = t->verticalScrollBar();
    const bool puntata = t->viewport()->underMouse();
    const PrimaDellaCima p{puntata || barra->value() > 0 || selezione_in_vista(t), barra->value()};
    const int n = t->model()->rowCount();
    if (!puntata || n == 0 || k <= 0)
        return p;
    // Room above the rows on screen: they must still be there once the new rows are in (and the
    // oldest dropped), with the list able to scroll that far.
    const int primo = std::max(0, t->rowAt(0));
    const int in_vista = t->viewport()->height() / altezza_riga(t);
    const int dopo = static_cast<int>(std::min<long long>(static_cast<long long>(n) + k, massimo));
    if (primo + std::min(k, massimo) + in_vista > dopo)
        return std::nullopt;
    return p;
}

void dopo_la_cima(QTableView* t, const PrimaDellaCima& p, int k)
{
    if (!p.ferma || k <= 0)
        return;
    t->doItemsLayout(); // the scroll range takes the new rows now
    const int per_riga = t->verticalScrollMode() == QAbstractItemView::ScrollPerPixel ? altezza_riga(t) : 1;
    t->verticalScrollBar()->setValue(p.valore + k * per_riga);
}

} // namespace ludrano
