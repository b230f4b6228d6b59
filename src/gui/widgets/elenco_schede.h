#pragma once
// A scrolling column of cards, one per item, for lists of thousands of items: only the
// cards in sight and a few around them exist as widgets, built as they scroll in and
// dropped as they scroll out, so the cards keep nothing the caller needs. Items whose
// cards look alike share a shape, measured once, so the scroll range is exact without
// building every card; shapes not yet measured are measured while the loop is idle.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>

class QTimer;

namespace ludrano {

class ElencoSchede : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The card of item i as costruisci(i, parent) builds it; forma(i) is a text that is the
    // same for two items only when their cards have the same height, which must not depend
    // on the column's width.
    ElencoSchede(int quante, const std::function<QString(int)>& forma,
                 std::function<QWidget*(int, QWidget*)> costruisci, QWidget* parent = nullptr);

    int quante() const { return int(m_forma.size()); }
    // The card of item i while it exists, else null.
    QWidget* scheda(int i) const { return m_schede.value(i); }
    int schede_costruite() const { return int(m_schede.size()); }
    // Scrolls until item i's card is wholly in sight (its top, when it is taller).
    void mostra(int i);
    // Whether every shape has been measured, so that the scroll range is final.
    bool misurato() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* e) override;

private:
    int altezza(int i) const;
    int misura(QWidget* scheda);
    void ricalcola();
    void disponi();
    void misura_in_attesa();

    std::function<QWidget*(int, QWidget*)> m_costruisci;
    QList<int> m_forma;           // per item
    QList<int> m_esempio;         // per shape: its first item
    QList<int> m_altezza_forma;   // per shape: the measured height, -1 until then
    QList<int> m_inizio;          // top of each card in the column, and its end
    QHash<int, QWidget*> m_schede;
    QTimer* m_misure;
    qsizetype m_prossima_forma = 0; // shapes before it are all measured
    int m_stima = 0;              // the height assumed for a shape not yet measured
    int m_larghezza_minima = 0;
    bool m_da_ricalcolare = true;
    bool m_in_disposizione = false;
};

} // namespace ludrano
