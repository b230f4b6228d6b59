#include "gui/scorciatoie.h"

#include <QApplication>
#include <QKeyEvent>

namespace ludrano {

Scorciatoie::Scorciatoie(QWidget* main) : QObject(main), m_main(main)
{
    qApp->installEventFilter(this);
}

Scorciatoie::~Scorciatoie()
{
    qApp->removeEventFilter(this);
}

void Scorciatoie::aggiungi(const QKeySequence& tasto, std::function<void()> comando, bool solo_finestra_principale)
{
    m_voci.push_back({tasto, std::move(comando), solo_finestra_principale});
}

void Scorciatoie::aggiungi_fuori_dai_modali(const QKeySequence& tasto, std::function<void()> comando)
{
    m_voci.push_back({tasto, std::move(comando), false, true});
}

bool Scorciatoie::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return false;
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w || !m_main)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Ctrl+Z with Shift or Caps Lock arrives as the upper-case letter: the same key.
    const QKeyCombination premuto(k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier), Qt::Key(k->key()));
    for (const Voce& v : m_voci) {
        const QKeyCombination atteso = v.tasto[0];
        const bool uguale = atteso.keyboardModifiers() & Qt::ShiftModifier
                                ? QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key())) == atteso
                                : premuto == atteso;
        if (!uguale)
            continue;
        if (v.solo_principale && w->window() != m_main)
            return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // Claim the key so that a text entry does not keep it for itself (its own undo).
            e->accept();
            return true;
        }
        // The key is taken either way, so the dialog in front stays as it is.
        if (v.muto_sotto_modale && QApplication::activeModalWidget())
            return true;
        if (!k->isAutoRepeat() && v.comando)
            v.comando();
        return true;
    }
    return false;
}

} // namespace ludrano
