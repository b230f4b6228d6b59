// Test entry point: offscreen windows and a private home folder for the whole process.

#include "platform/credenziali.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
