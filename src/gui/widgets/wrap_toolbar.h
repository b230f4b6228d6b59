#pragma once
// The toolbar strip that wraps its buttons onto further rows when the window is too
// narrow for one row. Qt's QToolBar hides what does not fit behind an extension button,
// so the strip places its children itself.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSize>

#include <optional>

namespace ludrano {

class WrapToolbar : public QFrame {
    Q_OBJECT

public:
    static constexpr int PX = 4;  // side margin of the wrapped rows
    static constexpr int PY = 5;  // top and bottom margin of the wrapped rows
    static constexpr int GAP = 4; // gap between items and between rows
    static constexpr int ALTEZZA_RIGA_UNICA = 44;
    static constexpr int RITARDO_RELAYOUT_MS = 10;

    explicit WrapToolbar(QWidget* parent = nullptr, Qt::WindowFlags f = {});

    // Makes the widget a child of the strip and puts it after the items before it.
    void add(QWidget* widget, bool is_sep = false);
    // Removes and destroys every item.
    void clear();
    // Lays the items out for the current width: one row when they all fit, else wrapped rows.
    void _relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct Voce {
        QPointer<QWidget> widget;
        bool separatore = false;
    };

    // The size an item asks for, or nothing when it is gone or no longer ours.
    std::optional<QSize> dimensione_richiesta(const Voce& voce) const;
    void disponi_su_una_riga();
    void disponi_su_piu_righe(int larghezza);
    void pianifica_relayout();

    QList<Voce> _items;
};

} // namespace ludrano
