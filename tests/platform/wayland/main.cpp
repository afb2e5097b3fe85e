// The Wayland tests need a real compositor (sway) and a session bus: run them through run-under-sway.sh, which
// provides both.
#include "platform/Session.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    morphlane::Session::chooseWindowSystem();
    QGuiApplication app(argc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        std::fprintf(stderr, "these tests need a sway session (run them through run-under-sway.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
