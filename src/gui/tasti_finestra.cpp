#include "gui/tasti_finestra.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QKeyEvent>

namespace ludrano {

namespace {

// Runs on the dialog's show event, which comes before Qt picks a default button.
class PredefinitoAllaMostra : public QObject {
public:
    PredefinitoAllaMostra(QDialog* d, const char* principale)
        : QObject(d), m_principale(principale ? QString::fromLatin1(principale) : QString())
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        auto* d = static_cast<QDialog*>(o);
        QPushButton* principale = m_principale.isEmpty() ? nullptr : d->findChild<QPushButton*>(m_principale);
        if (principale) {
            // The others keep answering Enter while they hold the focus.
            principale->setDefault(true);
            return false;
        }
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->window() == d)
                b->setAutoDefault(false);
        return false;
    }

private:
    QString m_principale;
};

// Sees the Escape that no widget of the window took, as a dialog does: a key event climbs from
// the focused widget to its window, whichever window the system holds active at that moment.
// The closing runs once the key's delivery is over, as it may destroy the window.
class EscChiude : public QObject {
public:
    EscChiude(QWidget* finestra, std::function<void()> chiudi) : QObject(finestra), m_chiudi(std::move(chiudi)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
            return false;
        auto* finestra = static_cast<QWidget*>(o);
        QMetaObject::invokeMethod(
            this,
            [this, finestra] {
                if (m_chiudi)
                    m_chiudi();
                else
                    finestra->close();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    std::function<void()> m_chiudi;
};

} // namespace

void solo_principale_predefinito(QDialog* d, const char* principale)
{
    d->installEventFilter(new PredefinitoAllaMostra(d, principale));
}

void esc_chiude(QWidget* finestra, std::function<void()> chiudi)
{
    finestra->installEventFilter(new EscChiude(finestra, std::move(chiudi)));
}

} // namespace ludrano
