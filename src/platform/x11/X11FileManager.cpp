#include "x11/X11FileManager.h"

#include "FileManagers.h"
#include "desktop/FileManagerDBus.h"
#include "platform/LatencyTrace.h"
#include "platform/UriList.h"
#include "x11/X11ActiveApplication.h"
#include "x11/X11Connection.h"
#include "x11/X11GlobalInput.h"
#include "x11/X11QtConnection.h"
#include "x11/X11WindowSystem.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <array>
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

X11FileManager::X11FileManager(X11Connection& connection, X11ActiveApplication& activeApplication,
                               X11GlobalInput& input, X11WindowSystem& windowSystem)
    : m_connection(connection)
    , m_activeApplication(activeApplication)
    , m_input(input)
    , m_windowSystem(windowSystem)
{
    Display* display = m_connection.display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    m_xtest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        major = 5;
        minor = 0;
        XFixesQueryVersion(display, &major, &minor);
        m_xfixesEventBase = eventBase;
        m_clipboardAtom = m_connection.atom("CLIPBOARD");
        XFixesSelectSelectionInput(display, m_connection.root(), m_clipboardAtom, XFixesSetSelectionOwnerNotifyMask);
        // Asked once after the events are selected; the events tell every change from here on.
        m_clipboardOwner = XGetSelectionOwner(display, m_clipboardAtom);
    }
    m_restoreTimer = std::make_unique<QTimer>();
    m_restoreTimer->setSingleShot(true);
    QObject::connect(m_restoreTimer.get(), &QTimer::timeout, [this] { restoreClipboard(QtNotice::postpone); });
    // Counts Qt's notices of clipboard changes: the clipboard is put back only after Qt has seen the file
    // manager's copy (or Qt would set it with a time older than that copy's, which the server ignores).
    QObject::connect(
        QGuiApplication::clipboard(), &QClipboard::changed, m_restoreTimer.get(), [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard)
                return;
            ++m_qtNotices;
            if (m_restoreOnNotice) {
                m_restoreOnNotice = false;
                // Not from inside Qt's own handling of the change.
                QTimer::singleShot(0, m_restoreTimer.get(), [this] { restoreClipboard(QtNotice::postpone); });
            }
        });
    m_protocolsAtom = m_connection.atom("WM_PROTOCOLS");
    m_pingAtom = m_connection.atom("_NET_WM_PING");
    m_connection.addEventHandler([this](XEvent& event) {
        if (m_xfixesEventBase >= 0 && event.type == m_xfixesEventBase + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.selection == m_clipboardAtom) {
                m_clipboardOwner = notify.owner;
                if (m_restoreDue && notify.owner != m_ownerAtFetch)
                    m_copiedSince = true;
                if (!m_fetching)
                    m_restoreUnseen = false;
                clipboardOwnerChanged();
            }
            return;
        }
        if (event.type == ClientMessage && event.xclient.message_type == m_protocolsAtom &&
            event.xclient.format == 32 && static_cast<unsigned long>(event.xclient.data.l[0]) == m_pingAtom &&
            event.xclient.data.l[1] == m_pingStamp && m_onPingAnswer)
            m_onPingAnswer();
        if (event.type == SelectionNotify && m_requestor != 0 && event.xselection.requestor == m_requestor &&
            event.xselection.target == m_uriListAtom && m_onListAnswer)
            m_onListAnswer(readUriListAnswer(event.xselection.property));
    });
}

void X11FileManager::watchPingAnswers(bool watch)
{
    // Answers go to the root window for the clients that listen to its substructure: listen only meanwhile.
    m_connection.selectRootInput(SubstructureNotifyMask, watch);
}

void X11FileManager::ping(unsigned long window)
{
    if (window == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_protocolsAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_pingAtom);
    // A stamp of our own (the protocol carries a server time; only its echo matters here).
    event.xclient.data.l[1] = ++m_pingStamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    // A window gone meanwhile gives an X error, which is logged; the answer time then decides.
    XSendEvent(m_connection.display(), window, False, NoEventMask, &event);
    XFlush(m_connection.display());
}

X11FileManager::~X11FileManager()
{
    restoreClipboard(QtNotice::ignore);
    if (m_requestor != 0)
        XDestroyWindow(m_connection.display(), m_requestor);
}

void X11FileManager::requestUriList()
{
    Display* display = m_connection.display();
    if (m_requestor == 0) {
        m_requestor = XCreateSimpleWindow(display, m_connection.root(), -1, -1, 1, 1, 0, 0, 0);
        m_uriListAtom = m_connection.atom("text/uri-list");
        m_answerProperty = m_connection.atom("_MORPHLANE_CLIPBOARD");
    }
    XConvertSelection(display, m_clipboardAtom, m_uriListAtom, m_answerProperty, m_requestor, CurrentTime);
    XFlush(display);
}

std::optional<std::string> X11FileManager::readUriListAnswer(unsigned long property)
{
    if (property == None)
        return std::nullopt;
    const std::optional<X11Connection::Property> answer = m_connection.takeProperty(m_requestor, property);
    // An answer in pieces (INCR) or one too long for a single read is left to Qt, which reads those.
    if (!answer || answer->format != 8 || answer->type == m_connection.atom("INCR") || answer->truncated)
        return std::nullopt;
    std::string list = answer->data.toStdString();
    // Some owners (PCManFM) send the text with its C string end.
    while (!list.empty() && list.back() == '\0')
        list.pop_back();
    return list;
}

void X11FileManager::clipboardOwnerChanged()
{
    ++m_ownerChanges;
    if (m_onOwnerChange)
        m_onOwnerChange();
}

void X11FileManager::waitForHotKeyRelease()
{
    if (!m_input.hotKeyHeld())
        return;
    // While the hot key's key is down its passive grab holds the keyboard, and the copy shortcut would come
    // back to us. A person lets go within a fraction of a second; a key held longer loses its grab.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    const auto deadline = std::chrono::steady_clock::now() + hotKeyReleaseTime;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!m_input.hotKeyHeld() || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_input.endHotKeyGrab();
}

void X11FileManager::releaseHeldModifiers()
{
    Display* display = m_connection.display();
    // The map a tap has just read stays true while no key event came since (events already here are read
    // first); otherwise the server is asked.
    m_connection.dispatchPending();
    std::array<char, 32> keys{};
    if (const auto known = m_input.knownKeymap())
        keys = *known;
    else
        XQueryKeymap(display, keys.data());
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
    // Ctrl goes as a latched modifier, not as a key: the file manager gets one key press instead of two. Thunar
    // asks its plugins for the selection's menu items at every key press (custom actions may have shortcuts),
    // so each press costs it about as long as the copy itself. The press of C uses the latch up.
    if (XkbLatchModifiers(display, XkbUseCoreKbd, ControlMask, ControlMask)) {
        XTestFakeKeyEvent(display, c, True, CurrentTime);
        XTestFakeKeyEvent(display, c, False, CurrentTime);
    } else {
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, c, True, CurrentTime);
        XTestFakeKeyEvent(display, c, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    }
    XFlush(display);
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
    LatencyTrace::mark("fetch: file manager in front");
    const unsigned long fileManagerWindow = m_activeApplication.activeWindow();
    m_selectionClass = m_activeApplication.windowClass(fileManagerWindow);
    waitForHotKeyRelease();

    QClipboard* clipboard = QGuiApplication::clipboard();
    LatencyTrace::mark("fetch: hot key released");
    // The last fetch's clipboard first, or the file manager's copy would be saved as the user's; the change
    // of owner that puts it back is seen before the keys go out, or it would pass for the file manager's answer.
    restoreClipboard(QtNotice::wait);
    if (m_restoreUnseen) {
        XSync(m_connection.display(), False);
        m_connection.dispatchPending();
        m_restoreUnseen = false;
    }
    // The owner events say whose window owns the clipboard. Nobody's: it is empty. Qt's, holding what was put
    // back last: that is still what it offers. Either way the server need not be asked; anything else is read
    // through Qt. (An owner that quit unreported is not taken for nobody: it is read through Qt.)
    m_connection.dispatchPending();
    std::unique_ptr<QMimeData> before;
    if (m_xfixesEventBase < 0 || m_clipboardOwner != None) {
        const bool ownCopy =
            m_xfixesEventBase >= 0 && m_givenBack && clipboard->ownsClipboard() && isQtResource(m_clipboardOwner);
        before = copyOf(ownCopy ? m_givenBack.data() : clipboard->mimeData(QClipboard::Clipboard));
    }
    LatencyTrace::mark("fetch: clipboard saved");

    // The file manager answers by taking the clipboard (seen here through XFixes); Qt learns of the new owner
    // through its own connection, and only then reads the new contents. A file manager with nothing selected
    // does not take it. The ping sent behind the copy shortcut is answered once the file manager has read the
    // keys: GTK handles the keys read before it first, so the owner changes before the answer (no wait after it
    // for the file managers measured); a short time after it covers toolkits and input methods that answer
    // first. Without an answer the answer time passes.
    const bool watchOwner = m_xfixesEventBase >= 0;
    const unsigned long changesBefore = m_ownerChanges;
    bool ownerChanged = false;
    bool qtChanged = false;
    bool pingAnswered = false;
    bool extended = false;
    // The list, asked for as soon as the owner changed; once it is read the wait ends. Qt's notice of the change
    // is awaited only before the clipboard is put back (so that Qt does not take it for the file manager's),
    // and here only when Qt must read the clipboard itself.
    const unsigned long qtNoticesBefore = m_qtNotices;
    bool listAsked = false;
    bool listAnswered = false;
    std::optional<std::string> list;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        // Qt may still be on its way to the change the server reported: give it time, once.
        if (ownerChanged && !qtChanged && !extended) {
            extended = true;
            timeout.start(defaultAnswerTime);
            return;
        }
        loop.quit();
    });
    const auto settle = [&] {
        if (ownerChanged && listAnswered && list) {
            loop.quit();
            return;
        }
        if (!qtChanged || (!ownerChanged && watchOwner))
            return;
        if (!listAsked) {
            listAsked = true;
            requestUriList();
            m_windowSystem.askPointer();
        }
        if (listAnswered)
            loop.quit();
    };
    // The pointer's position is asked for with the list: its answer comes while the file manager's is awaited.
    const auto askEarly = [&] {
        if (ownerChanged && !listAsked) {
            listAsked = true;
            requestUriList();
            m_windowSystem.askPointer();
        }
    };
    m_onListAnswer = [&](std::optional<std::string> answer) {
        listAnswered = true;
        list = std::move(answer);
        LatencyTrace::mark("fetch: list answered");
        settle();
    };
    const auto connection = QObject::connect(clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        qtChanged = true;
        LatencyTrace::mark("fetch: Qt saw the clipboard change");
        settle();
    });
    m_onOwnerChange = [&] {
        ownerChanged = m_ownerChanges != changesBefore;
        LatencyTrace::mark("fetch: owner changed (XFixes)");
        askEarly();
        settle();
    };
    const auto& [instance, className] = m_selectionClass;
    const auto afterPing = copiesBeforePingAnswer(instance, className) ? std::chrono::milliseconds(0) : afterPingTime;
    m_onPingAnswer = [&] {
        if (pingAnswered)
            return;
        pingAnswered = true;
        LatencyTrace::mark("fetch: ping answered");
        if (!ownerChanged) {
            // Nothing copied yet: should nothing come, the message is placed at the pointer.
            m_windowSystem.askPointer();
            timeout.start(afterPing);
        }
    };
    if (watchOwner)
        watchPingAnswers(true);
    sendCopyShortcut();
    LatencyTrace::mark("fetch: copy shortcut sent");
    timeout.start(m_answerTime);
    if (watchOwner)
        ping(fileManagerWindow);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_onOwnerChange = nullptr;
    m_onPingAnswer = nullptr;
    m_onListAnswer = nullptr;
    if (watchOwner)
        watchPingAnswers(false);
    QObject::disconnect(connection);

    std::vector<std::filesystem::path> items;
    if (qtChanged || (ownerChanged && list)) {
        LatencyTrace::mark("fetch: waited");
        if (list)
            items = pathsFromUriList(*list);
        else
            items = copiedPaths(clipboard->mimeData(QClipboard::Clipboard));
        LatencyTrace::mark("fetch: list read");
        // What the clipboard held goes back once the caller has shown the selection (putting it back takes
        // round trips to the server), and at the latest after a short time.
        m_held = std::move(before);
        // The owner's change not reported yet (Qt saw it first), the server says who owns it.
        m_ownerAtFetch = ownerChanged ? m_clipboardOwner : XGetSelectionOwner(m_connection.display(), m_clipboardAtom);
        m_copiedSince = false;
        m_qtNoticesAtFetch = qtNoticesBefore;
        m_restoreDue = true;
        m_restoreTimer->start(restoreTime);
    }
    m_fetching = false;
    return Selection{true, std::move(items)};
}

void X11FileManager::finishFetch()
{
    restoreClipboard(QtNotice::postpone);
}

void X11FileManager::restoreClipboard(QtNotice notice)
{
    if (!m_restoreDue)
        return;
    // The fetch is over: a position asked for it and not taken is no one's.
    m_windowSystem.forgetPointer();
    if (m_qtNotices == m_qtNoticesAtFetch && notice != QtNotice::ignore) {
        if (notice == QtNotice::postpone) {
            m_restoreOnNotice = true;
            return;
        }
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto noticed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &loop, [&] {
            if (m_qtNotices != m_qtNoticesAtFetch)
                loop.quit();
        });
        timeout.start(defaultAnswerTime);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QObject::disconnect(noticed);
        if (!m_restoreDue)
            return;
    }
    m_restoreOnNotice = false;
    m_restoreDue = false;
    m_restoreTimer->stop();
    std::unique_ptr<QMimeData> held = std::move(m_held);
    // Someone copied since the file manager did: theirs is what the user wants on the clipboard now.
    if (m_copiedSince)
        return;
    // An empty clipboard becomes empty again.
    QClipboard* clipboard = QGuiApplication::clipboard();
    m_givenBack = held.get();
    if (held)
        clipboard->setMimeData(held.release(), QClipboard::Clipboard);
    else
        clipboard->clear(QClipboard::Clipboard);
    m_restoreUnseen = m_xfixesEventBase >= 0;
    LatencyTrace::mark("fetch: clipboard restored");
}

bool X11FileManager::showItems(const std::vector<std::filesystem::path>& items)
{
    return showItemsInFileManager(items);
}

bool X11FileManager::selectItems(const std::vector<std::filesystem::path>& items)
{
    const auto& [instance, className] = m_selectionClass;
    if (resultSelection(instance, className) != ResultSelection::showItems)
        return false;
    return showItemsInFileManager(items);
}

} // namespace morphlane::x11
