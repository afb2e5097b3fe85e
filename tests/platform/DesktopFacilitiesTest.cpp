#include "TestSupport.h"
#include "desktop/DesktopPreviewer.h"
#include "desktop/FreedesktopTrash.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace morphlane;
namespace fs = std::filesystem;

namespace {

// Points the data folder at `home` for the life of the object.
class DataHome final {
public:
    explicit DataHome(const fs::path& dataHome)
        : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.string()));
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

private:
    QByteArray m_old;
};

bool waitForFile(const fs::path& file)
{
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(file) && timer.elapsed() < 20000)
        QThread::msleep(20);
    return fs::exists(file);
}

} // namespace

TEST(Trash, MovesIntoTheTrashEvenWithoutADataFolder)
{
    test::TempDir dir;
    // The data folder does not exist yet, as on a fresh account.
    const fs::path dataHome = dir / "home/.local/share";
    DataHome home(dataHome);
    fs::create_directories(dir / "work");
    test::writeFile(dir / "work/result (1).png", "png");
    test::writeFile(dir / "work/other.png", "png");
    // The current folder is where Qt would otherwise drop the file.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString((dir / "work").string()));

    FreedesktopTrash trash;
    const int moved =
        trash.moveToTrash({dir / "work/result (1).png", dir / "work/missing.png", dir / "work/other.png"});
    QDir::setCurrent(oldCurrent);

    EXPECT_EQ(moved, 2);
    EXPECT_FALSE(fs::exists(dir / "work/result (1).png"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/result (1).png"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/info/result (1).png.trashinfo"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/other.png"));
    EXPECT_FALSE(fs::exists(dir / "work/Trash"));
}

TEST(Previewer, OpensTheFirstFileAsOneArgumentWithoutAShell)
{
    test::TempDir dir;
    // Without a session bus no previewer answers: the opener gets the first file.
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const fs::path opener = dir / "opener";
    const fs::path record = dir / "record";
    test::writeFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                (dir / "partial").string() + "\"\nmv \"" + (dir / "partial").string() + "\" \"" +
                                record.string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);

    const fs::path first = dir / "it's a \"test\" $(touch pwned) ; x.png";
    DesktopPreviewer previewer(QString::fromStdString(opener.string()));
    previewer.preview({first, dir / "second.png"});
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);

    ASSERT_TRUE(waitForFile(record));
    EXPECT_EQ(test::readFile(record), first.string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(Previewer, FallsBackWhenTheSessionBusHasNoPreviewer)
{
    test::TempDir dir;
    // A session bus of the test's own that can start no service: the previewer's calls fail and the opener
    // gets the first file once the bus has answered.
    fs::create_directories(dir / "services");
    test::writeFile(dir / "bus.conf", "<busconfig><type>session</type><listen>unix:path=" + (dir / "bus").string() +
                                          "</listen><servicedir>" + (dir / "services").string() +
                                          "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                                          "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                          "</policy></busconfig>\n");
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                  QStringLiteral("--config-file=") + QString::fromStdString((dir / "bus.conf").string())});
    ASSERT_TRUE(daemon.waitForStarted(10000));
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());

    const fs::path opener = dir / "opener";
    const fs::path record = dir / "record";
    test::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + (dir / "partial").string() + "\"\nmv \"" +
                                (dir / "partial").string() + "\" \"" + record.string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    DesktopPreviewer previewer(QString::fromStdString(opener.string()));
    previewer.preview({dir / "first.png", dir / "second.png"});
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);

    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(record) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(test::readFile(record), (dir / "first.png").string() + "\n");
    daemon.terminate();
    daemon.waitForFinished(5000);
}
