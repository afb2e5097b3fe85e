// Quick panel tests run offscreen, each test process with its own home: settings, trash and usage counts are
// the test's own, and no desktop session bus is reachable.
#include "TestSupport.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto home = morphlane::test::useTemporaryHome();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Runs count usage; tests never post the counts anywhere.
    QSettings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane")).setValue(QStringLiteral("shareUsage"), false);
    return RUN_ALL_TESTS();
}
