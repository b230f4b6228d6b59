// Test entry point: offscreen windows and a private home folder for the whole process.

#include "platform/credenziali.h"

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test starts with the pointer off every window, as at the start of the process: a
// pointer left over a list by one test would rest on the rows of the next test's windows.
class PuntatoreFuori : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QCursor::setPos(-1000, -1000); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // No test reaches the real keyring unless it builds the system store itself.
    ludrano::platform::imposta_credenziali(std::make_shared<ludrano::platform::CredenzialiInMemoria>());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PuntatoreFuori);
    return RUN_ALL_TESTS();
}
