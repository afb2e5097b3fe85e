// The GNOME tests need a real GNOME Shell session and a session bus: run them through run-under-gnome.sh, which
// provides both.
#include "GnomeSession.h"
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
        qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QLatin1String("GNOME")) {
        std::fprintf(stderr, "these tests need a GNOME session (run them through run-under-gnome.sh)\n");
        return 1;
    }
    // Keys and clicks come from Mutter's remote-desktop devices, which must exist before any window opens.
    if (!morphlane::test::startInput()) {
        std::fprintf(stderr, "input from Mutter's remote-desktop interface never reached a window\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
