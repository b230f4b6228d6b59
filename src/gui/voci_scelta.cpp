/*
 * Compares the wanted entries with those the combo box holds and rebuilds it only when they
 * differ. While the list is open, the entries are parked in a child object that watches the list's
 * window and calls the same function again once the list has hidden. A later call replaces or
 * cancels what is parked.
 */
#include "gui/voci_scelta.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace ludrano {

namespace {

// The entries an open list is to take once it closes.
class VociInAttesa : public QObject {
public:
    explicit VociInAttesa(QComboBox* c) : QObject(c), m_c(c) { c->view()->window()->installEventFilter(this); }

    QStringList voci;
    bool attese = false;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // After the closing click has made its choice.
        if (e->type() == QEvent::Hide && attese)
            QTimer::singleShot(0, this, [this] {
                if (!attese || !m_c)
                    return;
                attese = false;
                segui_voci(m_c, voci);
            });
        return QObject::eventFilter(o, e);
    }

private:
    QPointer<QComboBox> m_c;
};

} // namespace

void segui_voci(QComboBox* c, const QStringList& voci)
{
    const QString scelta = c->currentText();
    const bool scelto = c->currentIndex() >= 0;
    QStringList dopo = voci;
    if (scelto && !dopo.contains(scelta))
        dopo.append(scelta);
    VociInAttesa* attesa = nullptr;
    for (QObject* o : c->children())
        if ((attesa = dynamic_cast<VociInAttesa*>(o)))
            break;
    // Drops the older parked entries first, as the equality check below may return early and leave
    // them to come in at the next close.
    if (attesa)
        attesa->attese = false;
    QStringList ora;
    for (int i = 0; i < c->count(); ++i)
        ora.append(c->itemText(i));
    if (ora == dopo)
        return;
    if (c->view()->isVisible()) {
        if (!attesa)
            attesa = new VociInAttesa(c);
        // The caller's list is parked, not `dopo`: the choice may change before the list closes,
        // so the kept entry is worked out again then.
        attesa->voci = voci;
        attesa->attese = true;
        return;
    }
    // Emptying and refilling would otherwise emit index changes for a choice that stays the same.
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(dopo);
    if (scelto)
        c->setCurrentIndex(int(dopo.indexOf(scelta)));
}

} // namespace ludrano
