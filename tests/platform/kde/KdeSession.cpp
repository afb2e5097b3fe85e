#include "KdeSession.h"

#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "fake-input-client-protocol.h"
#include "wayland/FakeInputKeyboard.h"
#include "wayland/WaylandConnection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace morphlane::test {

namespace fs = std::filesystem;

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");

QDBusMessage callKWin(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
}

org_kde_kwin_fake_input* fakeInput()
{
    org_kde_kwin_fake_input* input = userConnection().fakeInput();
    static bool authenticated = false;
    if (input && !authenticated) {
        org_kde_kwin_fake_input_authenticate(input, "morphlane tests", "stand for the user's keyboard and pointer");
        authenticated = true;
    }
    return input;
}

/// Reads what `fd` has now into `data`, waiting up to `waitMs` for it; false when its writers closed it.
bool readSome(int fd, QByteArray& data, int waitMs)
{
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0)
        return true;
    char chunk[65536];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0)
        data.append(chunk, static_cast<qsizetype>(got));
    return got != 0;
}

} // namespace

Dolphin::Dolphin(const fs::path& folder)
{
    m_process.setProgram(QStringLiteral("dolphin"));
    m_process.setArguments({QStringLiteral("--new-window"), QString::fromStdString(folder.string())});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start();
}

Dolphin::~Dolphin()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(10000);
}

std::optional<QByteArray> clipboardText()
{
    // KWin announces no selection at all while the clipboard is empty, and wl-paste then waits for one: five
    // seconds without an offer count as empty (an offer comes at once).
    QByteArray out;
    if (run(QStringLiteral("timeout"), {"5", "wl-paste", "--no-newline", "--type", "text/plain"}, &out) != 0)
        return std::nullopt;
    return out;
}

wayland::WaylandConnection& userConnection()
{
    static const auto connection = wayland::WaylandConnection::open();
    return *connection;
}

void controlKey(std::uint32_t evdevKey)
{
    static wayland::FakeInputKeyboard keyboard(userConnection());
    keyboard.sendControlShortcut(evdevKey);
}

void holdKeys(std::initializer_list<std::uint32_t> keys, bool down)
{
    org_kde_kwin_fake_input* input = fakeInput();
    ASSERT_NE(input, nullptr);
    for (std::uint32_t key : keys)
        org_kde_kwin_fake_input_keyboard_key(input, key, down ? 1 : 0);
    ASSERT_TRUE(userConnection().roundtrip());
}

void pressKey(std::uint32_t evdevKey)
{
    holdKeys({evdevKey}, true);
    holdKeys({evdevKey}, false);
}

bool movePointer(QPoint at)
{
    org_kde_kwin_fake_input* input = fakeInput();
    if (!input)
        return false;
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(at.x()), wl_fixed_from_int(at.y()));
    return userConnection().roundtrip();
}

KWinScript::KWinScript(const QByteArray& code)
    : m_file(std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/morphlane-test-XXXXXX.js")))
{
    static int scripts = 0;
    m_name = QStringLiteral("morphlane-tests-%1").arg(++scripts);
    if (!m_file->open() || m_file->write(code) != code.size() || !m_file->flush())
        return;
    const QString scripting = QStringLiteral("/Scripting");
    const QString interface = QStringLiteral("org.kde.kwin.Scripting");
    const QDBusMessage loaded =
        callKWin(scripting, interface, QStringLiteral("loadScript"), {m_file->fileName(), m_name});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0)
        return;
    m_running = callKWin(scripting, interface, QStringLiteral("start")).type() == QDBusMessage::ReplyMessage;
}

KWinScript::~KWinScript()
{
    callKWin(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"),
             {m_name});
}

QImage screenshot(QString* error, Pointer pointer)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail(QStringLiteral("no pipe"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kwinService, QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                       QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    call << QVariantMap{{QStringLiteral("include-cursor"), pointer == Pointer::Drawn},
                        {QStringLiteral("native-resolution"), true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 30000);
    ::close(ends[1]);
    // KWin may write the picture before or after it answers: the pipe is read while the answer is awaited.
    QByteArray pixels;
    bool open = true;
    while (open && !pending.isFinished())
        open = readSome(ends[0], pixels, 50);
    pending.waitForFinished();
    const QDBusPendingReply<QVariantMap> reply = pending;
    if (reply.isError()) {
        ::close(ends[0]);
        return fail(reply.error().name() + QStringLiteral(": ") + reply.error().message());
    }
    const QVariantMap results = reply.value();
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
    const qsizetype expected = qsizetype(stride) * height;
    QElapsedTimer waited;
    waited.start();
    while (open && pixels.size() < expected && waited.elapsed() < 30000)
        open = readSome(ends[0], pixels, 1000);
    ::close(ends[0]);
    if (results.value(QStringLiteral("type")).toString() != QLatin1String("raw"))
        return fail(QStringLiteral("a picture of type ") + results.value(QStringLiteral("type")).toString());
    if (width <= 0 || height <= 0 || stride < width || pixels.size() < expected)
        return fail(QStringLiteral("a picture of %1 bytes for %2x%3").arg(pixels.size()).arg(width).arg(height));
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format)
        .convertToFormat(QImage::Format_RGB32);
}

QImage screenAtRest(Pointer pointer)
{
    return atRest([pointer] { return screenshot(nullptr, pointer); });
}

} // namespace morphlane::test
