#include "gui/tasti_finestra.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QShortcut>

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

} // namespace

void solo_principale_predefinito(QDialog* d, const char* principale)
{
    d->installEventFilter(new PredefinitoAllaMostra(d, principale));
}

void esc_chiude(QWidget* finestra, std::function<void()> chiudi)
{
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), finestra);
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, finestra, [finestra, chiudi = std::move(chiudi)] {
        if (chiudi)
            chiudi();
        else
            finestra->close();
    });
}

} // namespace ludrano
