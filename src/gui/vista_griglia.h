#pragma once
// The main grid's view. A change to many rows at once (a colour scheme, the export queue, the
// row stripes after an insert near the top) repaints what is on screen and nothing more:
// Qt's own handling of such a change walks every row of it to find the rectangle to repaint,
// which for a 100,000-contact log holds the event loop a tenth of a second and more.

#include <QTreeView>

namespace ludrano {

class VistaGriglia : public QTreeView {
    Q_OBJECT

public:
    using QTreeView::QTreeView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
};

} // namespace ludrano
