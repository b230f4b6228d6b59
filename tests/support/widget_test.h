#pragma once
// Finding and pressing a dialog's widgets by object name.

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ludrano::test {

// The child of that name and type; a missing one fails the test.
template <typename W>
W* trova(QWidget& d, const QString& nome)
{
    W* w = d.findChild<W*>(nome);
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
}

// A mouse click on the named button.
inline void clic(QWidget& d, const QString& nome)
{
    if (auto* b = trova<QAbstractButton>(d, nome))
        QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace ludrano::test
