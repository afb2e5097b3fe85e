#include "x11/X11Clipboard.h"

#include "x11/X11Connection.h"

#include <QEventLoop>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <vector>

namespace morphlane::x11 {
namespace {

/// How long an owner has to answer one request (each piece, for an answer in pieces).
constexpr int answerTimeMs = 1000;

/// Targets that are questions about the selection, not formats of its content.
bool isMetaTarget(const QString& name)
{
    static const QStringList names{QStringLiteral("TARGETS"),          QStringLiteral("TIMESTAMP"),
                                   QStringLiteral("MULTIPLE"),         QStringLiteral("SAVE_TARGETS"),
                                   QStringLiteral("DELETE"),           QStringLiteral("INSERT_PROPERTY"),
                                   QStringLiteral("INSERT_SELECTION"), QStringLiteral("CLIENT_WINDOW")};
    return names.contains(name);
}

} // namespace

X11Clipboard::X11Clipboard(X11Connection& connection)
    : m_connection(connection)
{
    Display* display = m_connection.display();
    m_clipboard = m_connection.atom("CLIPBOARD");
    m_targets = m_connection.atom("TARGETS");
    m_timestamp = m_connection.atom("TIMESTAMP");
    m_incr = m_connection.atom("INCR");
    m_property = m_connection.atom("_MORPHLANE_CLIPBOARD");
    // An unmapped window of our own: it asks for the clipboard and owns it.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    m_window = XCreateWindow(display, m_connection.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &attributes);
    const long extended = XExtendedMaxRequestSize(display);
    m_maxBytes = (extended > 0 ? extended : XMaxRequestSize(display)) * 4 - 1024;
    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        int major = 5;
        int minor = 0;
        XFixesQueryVersion(display, &major, &minor);
        m_xfixesEventBase = eventBase;
        XFixesSelectSelectionInput(display, m_connection.root(), m_clipboard, XFixesSetSelectionOwnerNotifyMask);
    }
    XFlush(display);
    m_connection.addEventHandler([this](XEvent& event) { handle(event); });
}

X11Clipboard::~X11Clipboard()
{
    // What we still own goes with the window (the clipboard becomes empty, as when any X client ends).
    XDestroyWindow(m_connection.display(), m_window);
    XFlush(m_connection.display());
}

void X11Clipboard::handle(XEvent& event)
{
    if (m_xfixesEventBase >= 0 && event.type == m_xfixesEventBase + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.selection == m_clipboard) {
            ++m_changes;
            Q_EMIT changed();
        }
        return;
    }
    switch (event.type) {
    case SelectionClear:
        if (event.xselectionclear.window == m_window && event.xselectionclear.selection == m_clipboard) {
            m_owning = false;
            m_owned.clear();
        }
        break;
    case SelectionRequest:
        if (event.xselectionrequest.owner == m_window)
            answer(event);
        break;
    case SelectionNotify:
        if (event.xselection.requestor == m_window && m_pendingTarget != 0 &&
            event.xselection.target == m_pendingTarget) {
            if (event.xselection.property == None) {
                m_answered = true;
                m_answer.reset();
                if (m_progress)
                    m_progress();
            } else {
                takeAnswer();
            }
        }
        break;
    case PropertyNotify:
        // The next piece of an answer in pieces.
        if (m_incremental && event.xproperty.window == m_window && event.xproperty.atom == m_property &&
            event.xproperty.state == PropertyNewValue)
            takeAnswer();
        break;
    default: break;
    }
}

void X11Clipboard::takeAnswer()
{
    readAnswer();
    if (m_progress)
        m_progress();
}

void X11Clipboard::readAnswer()
{
    const std::optional<X11Connection::Property> answer = m_connection.takeProperty(m_window, m_property);
    XFlush(m_connection.display());
    m_connection.dispatchQueuedLater();
    if (!answer) {
        m_incremental = false;
        m_answered = true;
        m_answer.reset();
        return;
    }
    if (!m_incremental && answer->type == m_incr) {
        // The owner sends it in pieces: each new value of the property is one, an empty one ends it.
        m_incremental = true;
        m_answer = QByteArray();
        return;
    }
    if (m_incremental) {
        if (answer->data.isEmpty()) {
            m_incremental = false;
            m_answered = true;
        } else {
            m_answer->append(answer->data);
        }
        return;
    }
    m_answered = true;
    m_answer = answer->data;
}

std::optional<QByteArray> X11Clipboard::convert(unsigned long target)
{
    if (!isValid() || m_pendingTarget != 0)
        return std::nullopt;
    if (m_owning) {
        // Our own content: no need to ask ourselves.
        const QString name = QString::fromLatin1(XGetAtomName(m_connection.display(), target));
        for (const auto& [format, data] : m_owned)
            if (format == name)
                return data;
        return std::nullopt;
    }
    Display* display = m_connection.display();
    XDeleteProperty(display, m_window, m_property);
    m_pendingTarget = target;
    m_answered = false;
    m_incremental = false;
    m_answer.reset();
    XConvertSelection(display, m_clipboard, target, m_property, m_window, CurrentTime);
    XFlush(display);

    m_connection.dispatchPending();
    if (!m_answered) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        m_progress = [&] {
            if (m_answered)
                loop.quit();
            else
                timeout.start(answerTimeMs); // each piece restarts the clock
        };
        timeout.start(answerTimeMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_progress = nullptr;
    }
    const bool answered = m_answered;
    m_pendingTarget = 0;
    m_incremental = false;
    if (!answered)
        return std::nullopt;
    return std::move(m_answer);
}

std::optional<QByteArray> X11Clipboard::read(const QString& format)
{
    return convert(m_connection.atom(format.toLatin1().constData()));
}

ClipboardAccess::Content X11Clipboard::snapshot()
{
    if (m_owning)
        return m_owned;
    Content content;
    const std::optional<QByteArray> targets = convert(m_targets);
    if (!targets)
        return content;
    const auto* atoms = reinterpret_cast<const long*>(targets->constData());
    const std::size_t count = std::size_t(targets->size()) / sizeof(long);
    Display* display = m_connection.display();
    for (std::size_t i = 0; i < count; ++i) {
        char* name = XGetAtomName(display, Atom(atoms[i]));
        if (!name)
            continue;
        const QString format = QString::fromLatin1(name);
        XFree(name);
        const bool seen =
            std::any_of(content.begin(), content.end(), [&](const auto& item) { return item.first == format; });
        if (isMetaTarget(format) || seen)
            continue;
        if (std::optional<QByteArray> data = convert(Atom(atoms[i])))
            content.emplace_back(format, std::move(*data));
    }
    return content;
}

unsigned long X11Clipboard::serverTime()
{
    // A zero-length append to our own window's property: its notification carries the server's time.
    Display* display = m_connection.display();
    const Atom stamp = m_connection.atom("_MORPHLANE_TIME");
    XChangeProperty(display, m_window, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XIfEvent(
        display, &event,
        [](Display*, XEvent* candidate, XPointer argument) -> Bool {
            const auto* self = reinterpret_cast<const X11Clipboard*>(argument);
            return candidate->type == PropertyNotify && candidate->xproperty.window == self->m_window &&
                   candidate->xproperty.atom != self->m_property;
        },
        reinterpret_cast<XPointer>(this));
    m_connection.dispatchQueuedLater();
    return event.xproperty.time;
}

void X11Clipboard::set(Content content)
{
    if (!isValid())
        return;
    Display* display = m_connection.display();
    m_owned = std::move(content);
    m_ownedSince = serverTime();
    // Empty content is owned too, offering no format at all. Given up at once instead, the clipboard would not
    // become empty where a compositor bridges it: Mutter asks a new X owner for its formats before it takes it
    // as the clipboard and drops that question when the owner goes first, so the copy stays.
    XSetSelectionOwner(display, m_clipboard, m_window, m_ownedSince);
    m_owning = XGetSelectionOwner(display, m_clipboard) == m_window;
    XFlush(display);
    m_connection.dispatchQueuedLater();
}

void X11Clipboard::answer(const XEvent& event)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    Display* display = m_connection.display();
    // Old clients name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    bool given = false;
    if (m_owning && request.selection == m_clipboard && (request.time == CurrentTime || request.time >= m_ownedSince)) {
        if (request.target == m_targets) {
            // An empty clipboard lists nothing, not even these questions: a bridge offers every listed target
            // as a format.
            std::vector<long> atoms;
            if (!m_owned.empty())
                atoms = {long(m_targets), long(m_timestamp)};
            for (const auto& item : m_owned)
                atoms.push_back(long(m_connection.atom(item.first.toLatin1().constData())));
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
            given = true;
        } else if (request.target == m_timestamp) {
            const long time = long(m_ownedSince);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            given = true;
        } else {
            char* name = XGetAtomName(display, request.target);
            const QString format = name ? QString::fromLatin1(name) : QString();
            if (name)
                XFree(name);
            for (const auto& [offered, data] : m_owned) {
                if (offered != format || data.size() > m_maxBytes)
                    continue;
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
                given = true;
                break;
            }
        }
    }
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = display;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = given ? property : None;
    notify.xselection.time = request.time;
    // A requestor that went away meanwhile makes these fail; the connection's handler logs it.
    XSendEvent(display, request.requestor, False, NoEventMask, &notify);
    XFlush(display);
}

} // namespace morphlane::x11
