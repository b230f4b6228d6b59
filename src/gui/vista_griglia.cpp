#include "gui/vista_griglia.h"

namespace ludrano {

void VistaGriglia::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A few rows go through Qt's handling, which repaints just their cells; more than a
    // screenful repaint the viewport, whatever of them it shows.
    constexpr int kRighe = 128;
    if (!topLeft.isValid() || !bottomRight.isValid() || bottomRight.row() - topLeft.row() < kRighe) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update();
}

} // namespace ludrano
