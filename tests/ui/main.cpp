// The look kit's tests draw real widgets: run them on an X11 display with a window manager
// (run-under-x11.sh provides one). Listing the tests needs no display.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "these tests need an X11 display (run them through run-under-x11.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
