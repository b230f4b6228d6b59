#pragma once
// A row of widgets that goes on to further rows when it is too narrow for one, even with
// the items that can shrink (labels that elide) at their minimum; before that, those give
// up width. On a single row the items after the push mark sit against the right end; on wrapped rows
// every item follows the one before it. An item wider than a whole row gets the row's
// width (a label that elides its text then shows what fits).

#include <QLayout>
#include <QList>

namespace ludrano {

class RigaACapo : public QLayout {
public:
    explicit RigaACapo(QWidget* parent = nullptr, int spazio = 6);
    ~RigaACapo() override;

    // The items added after this call go to the right end when everything fits on one row.
    void aggiungi_spinta();

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (or only measures when `applica` is false); the height used.
    int disponi(const QRect& rect, bool applica) const;

    QList<QLayoutItem*> _items;
    int _spinta = -1; // index of the first item pushed right, -1 for none
    int _spazio;
};

} // namespace ludrano
