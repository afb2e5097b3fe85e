#include "app/SingleInstance.h"
#include "app/InstanceProtocol.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace morphlane;
using Files = std::vector<std::filesystem::path>;
using SingleInstance::ForwardResult;

namespace {

/// Runs the event loop until `done()` or `ms` have passed.
template <typename Done> bool spinUntil(Done done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

/// Forwards on another thread (the call blocks) while this thread runs the server's event loop.
ForwardResult forwardWhileServing(const QString& path, const LaunchRequest& request, int timeoutMs = 5000)
{
    auto result = std::async(std::launch::async, [&] { return SingleInstance::forward(path, request, timeoutMs); });
    spinUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs + 5000);
    return result.get();
}

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

int connectRaw(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Sends `bytes` over a raw connection and tells whether the server answered with the acknowledgement (false
/// when it closed the connection instead).
bool sendRaw(const QString& path, const QByteArray& bytes)
{
    auto answer = std::async(std::launch::async, [&] {
        const int fd = connectRaw(path);
        if (fd < 0)
            return false;
        ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
        char reply = 0;
        const bool acknowledged = ::recv(fd, &reply, 1, 0) == 1 && reply == InstanceProtocol::acknowledgement;
        ::close(fd);
        return acknowledged;
    });
    spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return answer.get();
}

/// A socket file whose process has gone: bound, then closed without removing it.
void leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::listen(fd, 1);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QString path = QString::fromStdString((dir / "morphlane.socket").string());
};

} // namespace

TEST_F(SingleInstanceTest, LaterLaunchesHandTheirRequestsToTheRunningInstance)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(path)) << server.errorString().toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QSignalSpy received(&server, &InstanceServer::requestReceived);
    const LaunchRequest requests[] = {
        {.convertFiles = Files{"/home/a.jpg", "/home/b.png", "/home/c.pdf"}},
        {.shrinkFiles = Files{"/home/Folder"}},
        {},
        {.settings = true, .window = true},
    };
    for (const LaunchRequest& request : requests)
        EXPECT_EQ(forwardWhileServing(path, request), ForwardResult::forwarded);
    ASSERT_TRUE(spinUntil([&] { return received.size() == 4; }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(received.at(i).at(0).value<LaunchRequest>(), requests[i]);
}

TEST_F(SingleInstanceTest, OnlyOneInstanceListensAtAPath)
{
    InstanceServer first;
    ASSERT_TRUE(first.listen(path));
    InstanceServer second;
    EXPECT_FALSE(second.listen(path));
    // The first still answers.
    EXPECT_EQ(forwardWhileServing(path, {.window = true}), ForwardResult::forwarded);
}

TEST_F(SingleInstanceTest, AStaleSocketIsNoInstanceAndIsReplaced)
{
    EXPECT_EQ(SingleInstance::forward(path, {.window = true}), ForwardResult::noInstance);
    leaveStaleSocket(path);
    EXPECT_EQ(SingleInstance::forward(path, {.window = true}), ForwardResult::noInstance);

    InstanceServer server;
    ASSERT_TRUE(server.listen(path)) << server.errorString().toStdString();
    QSignalSpy received(&server, &InstanceServer::requestReceived);
    EXPECT_EQ(forwardWhileServing(path, {.window = true}), ForwardResult::forwarded);
    EXPECT_TRUE(spinUntil([&] { return received.size() == 1; }));
}

TEST_F(SingleInstanceTest, MalformedOversizedAndUnfinishedMessagesAreDropped)
{
    InstanceServer server;
    server.setConnectionTimeout(300);
    ASSERT_TRUE(server.listen(path));
    QSignalSpy received(&server, &InstanceServer::requestReceived);

    char length[4];
    qToBigEndian<std::uint32_t>(InstanceProtocol::maxPayloadSize + 1, length);
    const QByteArray oversizedHeader = QByteArray("MLR1") + QByteArray(length, 4);
    QByteArray unfinished = InstanceProtocol::encode({.openedFiles = {"/a.jpg"}});
    unfinished.chop(2);

    EXPECT_FALSE(sendRaw(path, "GET / HTTP/1.1\r\n\r\n"));
    EXPECT_FALSE(sendRaw(path, oversizedHeader));
    EXPECT_FALSE(sendRaw(path, QByteArray("MLR1\0\0\0\6a.jpg\0", 14)));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(sendRaw(path, unfinished));
    EXPECT_GE(timer.elapsed(), 250);

    // The server keeps serving well-formed requests afterwards.
    EXPECT_TRUE(sendRaw(path, InstanceProtocol::encode({.welcome = true})));
    ASSERT_TRUE(spinUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).value<LaunchRequest>(), LaunchRequest{.welcome = true});
}

TEST(SingleInstanceCredentials, PeerIsCheckedAgainstTheExpectedUser)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::peerIsUser(pair[0], ::getuid()));
    EXPECT_FALSE(SingleInstance::peerIsUser(pair[0], ::getuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    // Not a socket: no credentials, refused.
    EXPECT_FALSE(SingleInstance::peerIsUser(-1, ::getuid()));
}

TEST_F(SingleInstanceTest, AnotherUsersProcessIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as a second user";
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    QSignalSpy received(&server, &InstanceServer::requestReceived);
    // Open the folder and the socket to everybody, so only the credential check stands in the way.
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0666);

    const QByteArray frame = InstanceProtocol::encode({.openedFiles = {"/etc/shadow"}});
    const sockaddr_un address = addressOf(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: the parent is multi-threaded.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(11);
        ::send(fd, frame.constData(), static_cast<std::size_t>(frame.size()), MSG_NOSIGNAL);
        char reply = 0;
        ::_exit(::recv(fd, &reply, 1, 0) == 1 ? 12 : 0);
    }
    int status = -1;
    spinUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not change user, 11: no connection, 12: answered";
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(received.size(), 0);
}

// The real program, twice: the second launch hands its request to the first and exits 0.
TEST(SingleInstanceProgram, SecondLaunchIsForwardedAndExits)
{
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_LOGGING_RULES", "morphlane.app.debug=true");

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(MORPHLANE_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket =
        QString::fromStdString(runtime.path().string()) + QStringLiteral("/morphlane-%1.socket").arg(::getuid());
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(socket); }, 20000)) << first.readAll().toStdString();

    QByteArray log;
    const auto launch = [&](const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory("/srv");
        second.start(MORPHLANE_EXECUTABLE, arguments);
        second.waitForFinished(20000);
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    };
    EXPECT_EQ(launch({"--convert", "a.jpg", "/tmp/b c.png"}), 0);
    EXPECT_EQ(launch({}), 0);
    EXPECT_EQ(launch({"--window", "--settings"}), 0);
    EXPECT_EQ(launch({"--trigger"}), 0);
    const auto logged = [&](const char* line) {
        return spinUntil([&] {
            log += first.readAll();
            return log.contains(line);
        });
    };
    // The quick panel takes the files and the reopen; the drop window and the settings window are the program's
    // own: "--window" and "--settings" open them.
    EXPECT_TRUE(logged("show files /srv/a.jpg /tmp/b c.png")) << log.toStdString();
    EXPECT_TRUE(logged("reopen")) << log.toStdString();
    EXPECT_TRUE(logged("open settings")) << log.toStdString();
    EXPECT_TRUE(logged("open drop window")) << log.toStdString();
    EXPECT_TRUE(logged("trigger")) << log.toStdString();
    EXPECT_FALSE(log.contains("nothing handles open settings")) << log.toStdString();
    EXPECT_FALSE(log.contains("nothing handles open drop window")) << log.toStdString();
    EXPECT_FALSE(log.contains("nothing handles trigger")) << log.toStdString();

    first.kill();
    first.waitForFinished();
}
