// Onboarding tests run offscreen, each test process with its own home: the settings file, the autostart folder and
// the Desktop, Documents and Downloads folders are the test's own, and no desktop session bus is reachable.
#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto home = morphlane::test::useTemporaryHome();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
