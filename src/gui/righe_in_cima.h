#pragma once
// A table whose new rows go in on top (the cluster's spots, the contacts WSJT-X sent) without
// moving the rows the operator aims at: the pointer on them, a selected row in view, or the
// list scrolled away from its top to read further down. Those rows stay where they are on
// screen and the new ones go in above them, out of view; only a list at its top that nobody
// aims into shows the newest rows there at once.

#include <climits>
#include <optional>

class QTableView;

namespace ludrano {

struct PrimaDellaCima {
    bool ferma = false; // the rows on screen are to stay where they are
    int valore = 0;     // the scroll position before
};

// Before `k` rows go in on top of `t` (the list then keeping at most `massimo` rows): nothing
// when they are to wait for the pointer to leave, as it rests on rows that no scrolling could
// keep in place (a list with no room above them); else what to keep.
std::optional<PrimaDellaCima> prima_della_cima(const QTableView* t, int k, int massimo = INT_MAX);

// Once they are in: the list scrolls by them when the rows on screen are to stay.
void dopo_la_cima(QTableView* t, const PrimaDellaCima& p, int k);

} // namespace ludrano
