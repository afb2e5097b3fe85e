// The KDE tests need a real KWin session and a session bus: run them through run-under-kwin.sh, which provides
// both.
#include "platform/Session.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    morphlane::Session::chooseWindowSystem();
    // Widgets too: windows of the program's kind are shown and hidden on KWin.
    QApplication app(argc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fprintf(stderr, "these tests need a KWin session (run them through run-under-kwin.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
