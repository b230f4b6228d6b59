/*
 * Keeps a long column scrollable while only the cards near the view exist as widgets. The
 * constructor groups items by shape text; one height is stored per shape, and the tops in m_inizio
 * are summed from those heights. Scrolling, resizing, showing and mostra() lead to disponi(),
 * which brings stale tops up to date, then builds, drops and places cards. It also starts a timer
 * that measures the remaining shapes between events and lays out again when it learned a height.
 * Moving a scroll bar inside disponi() comes back through scrollContentsBy(), so m_in_disposizione
 * turns nested calls away.
 */
#include "gui/widgets/elenco_schede.h"

#include <QElapsedTimer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace ludrano {

namespace {

constexpr int kMargineElenco = 9;   // around the column
constexpr int kSpazioSchede = 6;    // between two cards
constexpr int kSchedeAttorno = 2;   // built beyond each edge of the view
constexpr int kMisureMs = 15;       // measuring per idle turn, so input is never held up

} // namespace

ElencoSchede::ElencoSchede(int quante, const std::function<QString(int)>& forma,
                           std::function<QWidget*(int, QWidget*)> costruisci, QWidget* parent)
    : QAbstractScrollArea(parent), m_costruisci(std::move(costruisci)), m_misure(new QTimer(this))
{
    setObjectName(QStringLiteral("elenco_schede"));
    // Numbers the shapes in order of first appearance: texts A, B, A give m_forma 0, 1, 0 and
    // m_esempio 0, 1. The texts themselves are not kept.
    QHash<QString, int> forme;
    m_forma.reserve(quante);
    for (int i = 0; i < quante; ++i) {
        const QString f = forma(i);
        auto it = forme.constFind(f);
        if (it == forme.constEnd()) {
            it = forme.insert(f, int(m_esempio.size()));
            m_esempio.append(i);
        }
        m_forma.append(*it);
    }
    m_altezza_forma.fill(-1, m_esempio.size());
    // A vertical bar always shown keeps the column's width from changing while it is laid out.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    // With interval 0 it fires on each turn of the event loop once started; disponi() starts it,
    // after m_stima has been set.
    m_misure->setInterval(0);
    connect(m_misure, &QTimer::timeout, this, &ElencoSchede::misura_in_attesa);
}

// Only misura_in_attesa() moves m_prossima_forma, so this stays false until that pass has gone
// over every shape, even those disponi() has already measured.
bool ElencoSchede::misurato() const
{
    return m_prossima_forma >= m_esempio.size();
}

int ElencoSchede::altezza(int i) const
{
    const int h = m_altezza_forma[m_forma[i]];
    return h >= 0 ? h : m_stima;
}

// Measures a card at the width disponi() will give it. It may also raise m_larghezza_minima, which
// never goes down again, and then asks for a recalculation because the horizontal range depends on
// it.
int ElencoSchede::misura(QWidget* scheda)
{
    // Style and font must be applied first, or the hints below would describe an unstyled card.
    scheda->ensurePolished();
    const QSize minima = scheda->minimumSizeHint();
    if (minima.width() > m_larghezza_minima) {
        m_larghezza_minima = minima.width();
        m_da_ricalcolare = true;
    }
    const int larghezza = std::max(viewport()->width() - 2 * kMargineElenco, m_larghezza_minima);
    const int h = scheda->hasHeightForWidth() ? scheda->heightForWidth(larghezza) : scheda->sizeHint().height();
    return std::max(h, minima.height());
}

// Sums the heights into tops and sets both scroll ranges. Heights 50 and 30 give tops 9 and 65 and
// an end of 101; taking off the last gap and adding the lower margin makes 104, so a view 60 high
// scrolls from 0 to 44.
void ElencoSchede::ricalcola()
{
    const qsizetype n = m_forma.size();
    m_inizio.resize(n + 1);
    int y = kMargineElenco;
    for (qsizetype i = 0; i < n; ++i) {
        m_inizio[i] = y;
        y += altezza(int(i)) + kSpazioSchede;
    }
    m_inizio[n] = y;
    const int totale = (n ? y - kSpazioSchede : y) + kMargineElenco;
    const int alta = viewport()->height(), larga = viewport()->width();
    verticalScrollBar()->setRange(0, std::max(0, totale - alta));
    verticalScrollBar()->setPageStep(alta);
    horizontalScrollBar()->setRange(0, std::max(0, m_larghezza_minima + 2 * kMargineElenco - larga));
    horizontalScrollBar()->setPageStep(larga);
    m_da_ricalcolare = false;
}

void ElencoSchede::disponi()
{
    if (m_in_disposizione || m_forma.isEmpty())
        return;
    m_in_disposizione = true;
    QScrollBar* barra = verticalScrollBar();
    // The item whose card holds column position y.
    auto trova = [this](int y) {
        // The first top beyond y belongs to the next card, hence the step back; a gap counts with
        // the card above it. With tops 9 and 65, y = 64 gives item 0 and y = 65 gives item 1.
        // Above the first top the result would be -1, which the clamp makes 0.
        const auto it = std::upper_bound(m_inizio.begin(), m_inizio.end() - 1, y);
        return int(std::clamp<qsizetype>(it - m_inizio.begin() - 1, 0, m_forma.size() - 1));
    };
    if (m_stima == 0) {
        // The first card measured stands for every shape still unmeasured.
        QWidget* s = m_costruisci(0, viewport());
        m_schede.insert(0, s);
        m_stima = m_altezza_forma[m_forma[0]] = misura(s);
        m_da_ricalcolare = true;
    }
    int da = 0, a = 0;
    // A card measured taller or shorter than assumed moves the cards below it: lay out again.
    for (int giro = 0; giro < 8; ++giro) {
        if (m_da_ricalcolare) {
            // The card at the top of the view stays where it is while heights above it change.
            int ancora = 0, scarto = 0;
            if (!m_inizio.isEmpty()) {
                // Must be read from the old tops, before ricalcola() replaces them. At value 70
                // with a top of 65 the offset is 5; if that top moves to 75, the bar goes to 80.
                ancora = trova(barra->value());
                scarto = barra->value() - m_inizio[ancora];
            }
            ricalcola();
            barra->setValue(m_inizio[ancora] + scarto);
        }
        const int cima = barra->value();
        da = std::max(0, trova(cima) - kSchedeAttorno);
        a = std::min(int(m_forma.size()) - 1, trova(cima + viewport()->height()) + kSchedeAttorno);
        for (int i = da; i <= a; ++i) {
            if (m_schede.contains(i))
                continue;
            QWidget* s = m_costruisci(i, viewport());
            m_schede.insert(i, s);
            // A shape has a single height, so a new card that measures differently corrects it for
            // every item of that shape and calls for another round.
            int& nota = m_altezza_forma[m_forma[i]];
            const int h = misura(s);
            if (nota != h) {
                nota = h;
                m_da_ricalcolare = true;
            }
        }
        if (!m_da_ricalcolare)
            break;
    }
    for (auto it = m_schede.begin(); it != m_schede.end();) {
        if (it.key() < da || it.key() > a) {
            // Later, not now: the card may hold the widget whose event scrolled the list.
            it.value()->hide();
            it.value()->deleteLater();
            it = m_schede.erase(it);
        } else {
            ++it;
        }
    }
    const int cima = barra->value(), sinistra = kMargineElenco - horizontalScrollBar()->value();
    const int larghezza = std::max(viewport()->width() - 2 * kMargineElenco, m_larghezza_minima);
    for (auto it = m_schede.begin(); it != m_schede.end(); ++it) {
        it.value()->setGeometry(sinistra, m_inizio[it.key()] - cima, larghezza, altezza(it.key()));
        it.value()->show();
    }
    m_in_disposizione = false;
    if (!misurato() && !m_misure->isActive())
        m_misure->start();
}

// Works for about kMisureMs per turn and goes on from m_prossima_forma at the next one. The clock
// is read between shapes, so one slow card can run past the limit.
void ElencoSchede::misura_in_attesa()
{
    QElapsedTimer tempo;
    tempo.start();
    bool misurate = false;
    for (; m_prossima_forma < m_esempio.size() && tempo.elapsed() < kMisureMs; ++m_prossima_forma) {
        int& h = m_altezza_forma[m_prossima_forma];
        if (h >= 0)
            continue;
        QWidget* s = m_costruisci(m_esempio[m_prossima_forma], viewport());
        h = misura(s);
        // This card was never shown nor put in m_schede, so it can go at once, unlike those
        // disponi() drops.
        delete s;
        misurate = true;
    }
    if (misurato())
        m_misure->stop();
    if (misurate) {
        m_da_ricalcolare = true;
        disponi();
    }
}

// An index out of range is ignored. In a view 200 high, a card at 500 that is 50 high and lies
// below the view scrolls to min(491, 359) = 359, just in sight at the bottom; one 300 high gives
// min(491, 609) = 491, which shows its top.
void ElencoSchede::mostra(int i)
{
    if (i < 0 || i >= m_forma.size())
        return;
    QScrollBar* barra = verticalScrollBar();
    // Cards measured on the way may move the target: a few rounds settle it.
    for (int giro = 0; giro < 4; ++giro) {
        disponi();
        const int y = m_inizio[i], h = altezza(i), alta = viewport()->height();
        const int cima = barra->value();
        if (y - kMargineElenco < cima)
            barra->setValue(y - kMargineElenco);
        else if (y + h + kMargineElenco > cima + alta)
            barra->setValue(std::min(y - kMargineElenco, y + h + kMargineElenco - alta));
        else if (m_schede.contains(i))
            return;
    }
    disponi();
}

void ElencoSchede::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    m_da_ricalcolare = true;
    // disponi() would return at once while a layout is running, so the call is queued to run after
    // it.
    if (m_in_disposizione)
        QMetaObject::invokeMethod(this, &ElencoSchede::disponi, Qt::QueuedConnection);
    else
        disponi();
}

// The cards are child widgets placed by disponi() from the bar values, so there is no viewport
// content to shift here.
void ElencoSchede::scrollContentsBy(int, int)
{
    disponi();
}

void ElencoSchede::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    disponi();
}

} // namespace ludrano
