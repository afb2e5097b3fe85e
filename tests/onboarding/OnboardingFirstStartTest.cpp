// The real program: a first start opens the guide; once it is done only "--welcome" does.
#include "EventLoopWait.h"
#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace morphlane {
namespace {

namespace fs = std::filesystem;

struct Program {
    test::TempDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess process;
    QByteArray log;

    Program()
    {
        fs::create_directories(home / "config");
        fs::create_directories(home / "runtime");
        ::chmod((home / "runtime").c_str(), 0700);
        const auto set = [this](const char* name, const fs::path& path) {
            environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        };
        set("HOME", home.path());
        set("XDG_CONFIG_HOME", home / "config");
        set("XDG_DATA_HOME", home / "data");
        set("XDG_CACHE_HOME", home / "cache");
        set("XDG_RUNTIME_DIR", home / "runtime");
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("morphlane.onboarding.debug=true"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + QString::fromStdString((home / "no-bus").string()));
    }
    ~Program()
    {
        process.kill();
        process.waitForFinished();
    }
    void start(const QStringList& arguments = {})
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(MORPHLANE_EXECUTABLE), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    bool logged(const char* line, int timeoutMs = 20000)
    {
        return test::waitUntil(
            [&] {
                log += process.readAll();
                return log.contains(line);
            },
            timeoutMs);
    }
    int launchAgain(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(MORPHLANE_EXECUTABLE), arguments);
        second.waitForFinished(20000);
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
};

TEST(OnboardingFirstStart, AFreshHomeOpensTheGuide)
{
    Program program;
    program.start();
    EXPECT_TRUE(program.logged("guide opened on step 0")) << program.log.toStdString();
}

TEST(OnboardingFirstStart, OnceDoneTheGuideOpensOnlyWhenAskedFor)
{
    Program program;
    fs::create_directories(program.home / "config/Morphlane");
    test::writeFile(program.home / "config/Morphlane/Morphlane.conf", "[General]\nonboardingComplete=true\n");
    program.start();
    const fs::path socket = program.home / "runtime" / ("morphlane-" + std::to_string(::getuid()) + ".socket");
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(socket); }, 20000)) << program.process.readAll().toStdString();
    EXPECT_EQ(program.launchAgain({QStringLiteral("--welcome"), QStringLiteral("--onboarding-step=3")}), 0);
    EXPECT_TRUE(program.logged("guide opened on step")) << program.log.toStdString();
    test::settle(200);
    program.log += program.process.readAll();
    // Opened once, by the request; the launch arguments are the running program's own, which name no step.
    EXPECT_EQ(program.log.count("guide opened"), 1) << program.log.toStdString();
    EXPECT_TRUE(program.log.contains("guide opened on step 0")) << program.log.toStdString();
}

} // namespace
} // namespace morphlane
