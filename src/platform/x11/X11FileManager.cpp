#include "x11/X11FileManager.h"

#include "desktop/FileManagerDBus.h"
#include "platform/UriList.h"
#include "x11/X11ActiveApplication.h"
#include "x11/X11Connection.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace morphlane::x11 {

namespace {

const QString uriListFormat = QStringLiteral("text/uri-list");
const QString gnomeCopiedFormat = QStringLiteral("x-special/gnome-copied-files");

bool isModifierKeysym(KeySym keysym)
{
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch: return true;
    default: return false;
    }
}

// Everything the clipboard offers, copied out, so that it can be offered again later.
std::unique_ptr<QMimeData> copyOf(const QMimeData* data)
{
    if (!data)
        return nullptr;
    const QStringList formats = data->formats();
    if (formats.isEmpty())
        return nullptr;
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : formats)
        copy->setData(format, data->data(format));
    return copy;
}

std::vector<std::filesystem::path> copiedPaths(const QMimeData* data)
{
    if (!data)
        return {};
    if (data->hasFormat(uriListFormat)) {
        const QByteArray list = data->data(uriListFormat);
        return pathsFromUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
    }
    if (data->hasFormat(gnomeCopiedFormat)) {
        const QByteArray list = data->data(gnomeCopiedFormat);
        return pathsFromGnomeCopiedFiles(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
    }
    return {};
}

} // namespace

X11FileManager::X11FileManager(X11Connection& connection, X11ActiveApplication& activeApplication)
    : m_connection(connection)
    , m_activeApplication(activeApplication)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    m_xtest = XTestQueryExtension(m_connection.display(), &eventBase, &errorBase, &major, &minor);
}

void X11FileManager::releaseHeldModifiers()
{
    Display* display = m_connection.display();
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if ((keys[code / 8] & (1 << (code % 8))) == 0)
            continue;
        if (isModifierKeysym(XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0)))
            XTestFakeKeyEvent(display, static_cast<unsigned>(code), False, CurrentTime);
    }
}

void X11FileManager::sendCopyShortcut()
{
    Display* display = m_connection.display();
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode c = XKeysymToKeycode(display, XK_c);
    if (control == 0 || c == 0)
        return;
    releaseHeldModifiers();
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, c, True, CurrentTime);
    XTestFakeKeyEvent(display, c, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    m_connection.dispatchQueuedLater();
}

FileManager::Selection X11FileManager::fetchSelection()
{
    if (!m_xtest)
        return Selection{false, {}};
    // Only a file manager gets the copy shortcut; anything else in front has no file selection to give. A
    // shortcut used again while the first one still waits gets nothing.
    if (m_fetching || !m_activeApplication.isFileManagerFrontmost())
        return Selection{true, {}};
    m_fetching = true;

    QClipboard* clipboard = QGuiApplication::clipboard();
    std::unique_ptr<QMimeData> before = copyOf(clipboard->mimeData(QClipboard::Clipboard));

    QEventLoop loop;
    bool answered = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        answered = true;
        loop.quit();
    });
    sendCopyShortcut();
    timeout.start(m_answerTime);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(connection);

    std::vector<std::filesystem::path> items;
    if (answered) {
        items = copiedPaths(clipboard->mimeData(QClipboard::Clipboard));
        // Put back what the clipboard held; an empty clipboard becomes empty again.
        if (before)
            clipboard->setMimeData(before.release(), QClipboard::Clipboard);
        else
            clipboard->clear(QClipboard::Clipboard);
    }
    m_fetching = false;
    return Selection{true, std::move(items)};
}

bool X11FileManager::showItems(const std::vector<std::filesystem::path>& items)
{
    return showItemsInFileManager(items);
}

} // namespace morphlane::x11
