// The Wayland tests need a real compositor (sway) and a session bus: run them through run-under-sway.sh, which
// provides both. Started with "--copy-source FILE...", the program is instead a window that answers Ctrl+C by
// copying FILE... the way a file manager does (see SwaySession.h).
#include "SwaySession.h"
#include "platform/Session.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    morphlane::Session::chooseWindowSystem();
    if (argc > 1 && std::strcmp(argv[1], "--copy-source") == 0) {
        QGuiApplication app(argc, argv);
        return morphlane::test::runCopySource(QCoreApplication::arguments().mid(2));
    }
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        std::fprintf(stderr, "these tests need a sway session (run them through run-under-sway.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
