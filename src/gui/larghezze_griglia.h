#pragma once
// Column widths of the main grid. Every shown column is at least its table width and as wide
// as its heading and the widest text of the rows on screen and of a bounded sample of the
// others ("#" as wide as the largest row number); free-text columns widen so only while the
// viewport has room. The last column takes what is left. A column the operator resized by hand keeps that width for the rest of
// the session. Nothing here walks every row, so a large log costs no more than a small one.

#include <QHash>
#include <QObject>
#include <QSet>

#include <vector>

class QTimer;
class QTreeView;

namespace ludrano {

class LarghezzeGriglia : public QObject {
    Q_OBJECT

public:
    // Rows read besides those on screen, spread evenly over the list.
    static constexpr int kCampione = 200;
    // Columns of short values grow to their content without waiting for room, up to this.
    static constexpr int kMassimoCompatte = 200;

    explicit LarghezzeGriglia(QTreeView* tree);

    // Fits the shown columns from their table widths: after the rows or the shown set changed.
    void adatta();
    // Widens the shown columns for these rows too (rows just added), keeping the widths the
    // others measured.
    void aggiungi_righe(const std::vector<int>& righe);
    // The column keeps the width the operator gave it.
    bool a_mano(int logico) const { return m_a_mano.contains(logico); }
    // The table width of a column: no column is fitted below it.
    static int base(int logico);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Measures the rows on screen and the sample, keeps the widest text of each column since
    // the last adatta(), and shares the viewport's room out.
    void allarga() { allarga(nullptr); }
    // With `solo`, only those rows are measured.
    void allarga(const std::vector<int>* solo);

    QTreeView* m_tree;
    // The two viewports watched, kept so that events sent while the grid is being destroyed
    // are told apart without calling into it.
    QWidget* m_vista_intestazione;
    QWidget* m_vista_righe;
    QSet<int> m_a_mano;
    QHash<int, int> m_bisogno; // column -> width its widest text measured needs
    bool m_in_corso = false;  // our own resizes are not the operator's
    bool m_trascina = false;  // a mouse button is down on the heading
    int m_trascinata = -1;    // the column whose resize handle it went down on
    QTimer* m_dopo_scorrimento;
};

} // namespace ludrano
