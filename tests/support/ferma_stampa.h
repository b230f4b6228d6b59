#pragma once
// The three ways an operator stops a PDF print whose worker is held at its start: the progress
// window's Cancel, Esc on it, or closing the window that prints.

#include "cancello.h"
#include "config.h"
#include "gui/dialogs/progresso_pdf.h"
#include "test_env.h"
#include "widget_test.h"

#include <QDir>
#include <QFileInfo>

#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <functional>

namespace ludrano::test {

enum class Fermata { Annulla, Esc, ChiudeFinestra };

// Stops the print of `finestra` (a window with progresso_stampa and stampa_in_corso) as `come`
// says, `chiudi` closing the window; then opens the gate and is back once the print has ended
// (the worker of a closed window left to end on the pool). Use with ASSERT_NO_FATAL_FAILURE.
template <typename W>
void ferma_stampa(Fermata come, QPointer<W>& finestra, const std::function<void()>& chiudi, Cancello& cancello)
{
    QPointer<ProgressoPdfDialog> progresso = finestra->progresso_stampa();
    ASSERT_TRUE(progresso);
    if (come == Fermata::Annulla) {
        clic(*progresso, QStringLiteral("annulla"));
        EXPECT_EQ(progresso->_progress_lbl->text(), T("pdf_annullamento"));
    } else if (come == Fermata::Esc) {
        QTest::keyClick(progresso.data(), Qt::Key_Escape);
    } else {
        chiudi();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 60000));
        EXPECT_TRUE(cancello.trattiene()); // gone while its worker was still held
    }
    cancello.apri();
    if (come == Fermata::ChiudeFinestra) {
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000)); // the worker left to end
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finestra->stampa_in_corso(); }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return progresso.isNull(); }, 30000));
    }
}

// A stopped print left `pdf` as it was (`vecchio`), and no file of its own beside it.
inline void solo_il_vecchio_file(const QString& pdf, const QByteArray& vecchio)
{
    EXPECT_EQ(leggi(pdf), vecchio);
    const QFileInfo f(pdf);
    EXPECT_EQ(f.dir().entryList(QDir::Files | QDir::Hidden), QStringList{f.fileName()});
}

} // namespace ludrano::test
