// The X11 tests need a real X server with a window manager and a session bus: run them through
// run-under-x11.sh, which provides all three.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "these tests need an X11 display (run them through run-under-x11.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
