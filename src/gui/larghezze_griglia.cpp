#include "gui/larghezze_griglia.h"

#include "core/griglia.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <vector>

namespace ludrano {

using namespace griglia;

LarghezzeGriglia::LarghezzeGriglia(QTreeView* tree)
    : QObject(tree), m_tree(tree), m_vista_intestazione(tree->header()->viewport()),
      m_vista_righe(tree->viewport()), m_dopo_scorrimento(new QTimer(this))
{
    QHeaderView* h = tree->header();
    h->setStretchLastSection(true); // the last column takes what is left
    h->viewport()->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    connect(h, &QHeaderView::sectionResized, this, [this](int logico, int, int) {
        if (!m_in_corso && m_trascina && logico == m_trascinata)
            m_a_mano.insert(logico);
    });
    connect(h, &QHeaderView::sectionHandleDoubleClicked, this, [this](int logico) { m_a_mano.insert(logico); });
    // Rows scrolled into view may be wider than the ones measured so far.
    m_dopo_scorrimento->setSingleShot(true);
    connect(m_dopo_scorrimento, &QTimer::timeout, this, [this] { allarga(nullptr); });
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_dopo_scorrimento->start(150); });
}

int LarghezzeGriglia::base(int logico)
{
    const QString id = QString::fromLatin1(COLONNE_DEF[logico].id);
    return is_opzionale(id) ? larghezza_opzionale(id) : COLONNE_DEF[logico].larghezza;
}

void LarghezzeGriglia::adatta()
{
    m_bisogno.clear();
    if (m_tree->isVisible())
        allarga();
    // else the first resize of the viewport, when the grid is shown, fits the columns
}

bool LarghezzeGriglia::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_vista_intestazione) {
        if (e->type() == QEvent::MouseButtonPress) {
            QHeaderView* h = m_tree->header();
            // The press is on a section's resize handle when it is this close to its right edge
            // (or to the left edge of the next one): Qt's own rule for starting a resize.
            const int x = static_cast<QMouseEvent*>(e)->position().toPoint().x();
            const int presa = h->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, h);
            m_trascinata = -1;
            const int l = h->logicalIndexAt(x);
            if (l >= 0) {
                const int dentro = x - h->sectionViewportPosition(l);
                if (dentro > h->sectionSize(l) - presa)
                    m_trascinata = l;
                else if (dentro < presa)
                    for (int v = h->visualIndex(l) - 1; v >= 0 && m_trascinata < 0; --v)
                        if (!h->isSectionHidden(h->logicalIndex(v)))
                            m_trascinata = h->logicalIndex(v);
            }
            m_trascina = true;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_trascina = false;
        }
    } else if (o == m_vista_righe && e->type() == QEvent::Resize) {
        m_dopo_scorrimento->start(0);
    }
    return QObject::eventFilter(o, e);
}

void LarghezzeGriglia::aggiungi_righe(const std::vector<int>& righe)
{
    if (m_tree->isVisible() && !m_bisogno.isEmpty())
        allarga(&righe);
    // else nothing has been measured yet: the next fitting measures these rows too
}

void LarghezzeGriglia::allarga(const std::vector<int>* solo)
{
    QHeaderView* h = m_tree->header();
    const QAbstractItemModel* m = m_tree->model();
    if (!m || !m_tree->isVisible())
        return;
    std::vector<int> mostrate;
    for (int v = 0; v < h->count(); ++v)
        if (const int l = h->logicalIndex(v); !h->isSectionHidden(l))
            mostrate.push_back(l);
    if (mostrate.empty())
        return;

    // The rows on screen, then an even spread over the list.
    const int n = m->rowCount();
    std::vector<int> righe;
    if (solo) {
        for (const int r : *solo)
            if (r >= 0 && r < n)
                righe.push_back(r);
    } else if (n > 0) {
        const int prima = std::max(0, m_tree->indexAt(QPoint(1, 1)).row());
        const int alta = std::max(20, m_tree->visualRect(m->index(prima, 0)).height());
        const int sullo_schermo = m_tree->viewport()->height() / alta + 2;
        for (int r = prima; r < std::min(n, prima + sullo_schermo); ++r)
            righe.push_back(r);
        const int passo = std::max(1, n / kCampione);
        for (int r = 0; r < n; r += passo)
            righe.push_back(r);
    }

    m_tree->ensurePolished();
    const QFontMetrics fm(m_tree->font());
    // The item's text margins on both sides, and a little air.
    const int margine = 2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1) + 6;
    const int col_n = indice_colonna(u"n");
    for (const int l : mostrate) {
        if (m_a_mano.contains(l))
            continue;
        int serve = std::max(base(l), h->sectionSizeHint(l));
        if (l == col_n) {
            // Every digit is as wide as "0" in most fonts, but not in all of them.
            const QString numero = QString::number(n);
            serve = std::max({serve, fm.horizontalAdvance(numero) + margine,
                              fm.horizontalAdvance(QString(numero.size(), u'0')) + margine,
                              fm.horizontalAdvance(QStringLiteral("✓")) + margine});
        } else {
            for (const int r : righe)
                serve = std::max(serve, fm.horizontalAdvance(m->index(r, l).data().toString()) + margine);
        }
        int& b = m_bisogno[l];
        b = std::max(b, serve);
    }

    // Columns of short values (numbers, dates, codes) always show them whole, up to a bound
    // against a stray long value; free text (names, countries, contests, satellites) grows
    // only into the room the viewport has left, which goes first to the columns that need
    // the least.
    std::map<int, int> larghe;
    int libero = m_tree->viewport()->width();
    std::vector<int> testo_libero;
    for (const int l : mostrate) {
        if (m_a_mano.contains(l)) {
            libero -= h->sectionSize(l);
            continue;
        }
        const QString id = QString::fromLatin1(COLONNE_DEF[l].id);
        const bool libera = id == u"nome" || id == u"country" || id == u"contest" || id == u"sat";
        larghe[l] = libera ? base(l) : std::max(base(l), std::min(m_bisogno[l], kMassimoCompatte));
        libero -= larghe[l];
        if (libera)
            testo_libero.push_back(l);
    }
    std::stable_sort(testo_libero.begin(), testo_libero.end(),
                     [this](int a, int b) { return m_bisogno[a] - base(a) < m_bisogno[b] - base(b); });
    for (const int l : testo_libero) {
        const int extra = std::clamp(m_bisogno[l] - base(l), 0, std::max(0, libero));
        libero -= extra;
        larghe[l] += extra;
    }
    m_in_corso = true;
    for (const auto& [l, px] : larghe)
        if (h->sectionSize(l) != px)
            h->resizeSection(l, px);
    m_in_corso = false;
}

} // namespace ludrano
