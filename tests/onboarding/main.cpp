// Onboarding tests run offscreen, each test process with its own home: the settings file, the autostart folder and
// the Desktop, Documents and Downloads folders are the test's own, and no desktop session bus is reachable.
#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto home = std::make_unique<morphlane::test::TempDir>();
    const std::filesystem::path root = home->path();
    std::filesystem::create_directories(root / ".config");
    std::filesystem::create_directories(root / ".local/share");
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / ".cache").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
