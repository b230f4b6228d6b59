#pragma once
// Finding and pressing a dialog's widgets by object name.
//
// A widget that is not there fails the test and never crashes the program. In a test body
// ASSERT_TROVA declares the widget and ends the test at once when it is missing:
//
//   ASSERT_TROVA(QLineEdit, nome, *dialogo, "nome");
//   nome->setText("Casa");
//
// trova() fits where a test cannot end there (inside a callback run by a dialog's own event
// loop, or a helper that returns a value): it fails the test and hands back a hidden stand-in
// of that type, so what follows touches a harmless widget instead of a null pointer. A type
// that cannot be made (an abstract one) gives null, which the caller checks.

#include <QAbstractButton>
#include <QDialog>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <type_traits>

namespace ludrano::test {

// The child of that type and name, or null; nothing is reported.
template <typename W>
W* figlio_di(const QObject& o, const QString& nome)
{
    return o.findChild<W*>(nome);
}
template <typename W>
W* figlio_di(const QObject* o, const QString& nome)
{
    return o ? o->findChild<W*>(nome) : nullptr;
}

// The child of that name and type; a missing one fails the test and gives a stand-in (see above).
template <typename W>
W* trova(QWidget& d, const QString& nome)
{
    if (W* w = d.findChild<W*>(nome))
        return w;
    ADD_FAILURE() << "no " << W::staticMetaObject.className() << " named \"" << nome.toStdString() << "\" in "
                  << d.metaObject()->className();
    if constexpr (std::is_constructible_v<W, QWidget*>) {
        // Unnamed, so a later look-up fails again; gone with the dialog.
        auto* sostituto = new W(&d);
        if constexpr (std::is_base_of_v<QWidget, W>)
            sostituto->hide();
        return sostituto;
    } else {
        return nullptr;
    }
}
template <typename W>
W* trova(QWidget* d, const QString& nome)
{
    if (d)
        return trova<W>(*d, nome);
    ADD_FAILURE() << "no window to look for \"" << nome.toStdString() << "\" in";
    return nullptr;
}

// The named button of d; a missing one fails the test, and a dialog without it is rejected so
// that its own event loop still ends.
inline QAbstractButton* pulsante_o_rifiuta(QWidget& d, const QString& nome)
{
    if (auto* b = d.findChild<QAbstractButton*>(nome))
        return b;
    ADD_FAILURE() << "no button named \"" << nome.toStdString() << "\" in " << d.metaObject()->className();
    if (auto* dialogo = qobject_cast<QDialog*>(&d))
        dialogo->reject();
    return nullptr;
}

// A mouse click on the named button (see pulsante_o_rifiuta for a missing one).
inline void clic(QWidget& d, const QString& nome)
{
    if (auto* b = pulsante_o_rifiuta(d, nome))
        QTest::mouseClick(b, Qt::LeftButton);
}

// Presses the named button as its click() does, also when it is not on screen.
inline void premi(QWidget& d, const QString& nome)
{
    if (auto* b = pulsante_o_rifiuta(d, nome))
        b->click();
}

} // namespace ludrano::test

// In a test body: `var` is the child of `o` (an object or a pointer to one) of type W and that
// name; a missing one fails the test and ends it there.
#define ASSERT_TROVA(W, var, o, nome)                                                                   \
    W* var = ::ludrano::test::figlio_di<W>(o, nome);                                                   \
    ASSERT_NE(var, nullptr) << "no " #W " named \"" << QString(nome).toStdString() << "\""
