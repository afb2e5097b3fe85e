#include "wayland/CopyShortcutFileManager.h"

#include "ClipboardAccess.h"
#include "desktop/FileManagerDBus.h"
#include "platform/ActiveApplication.h"
#include "platform/LatencyTrace.h"
#include "platform/UriList.h"
#include "wayland/ShortcutKeyboard.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace morphlane::wayland {

namespace {

const QString uriListFormat = QStringLiteral("text/uri-list");
const QString gnomeCopiedFormat = QStringLiteral("x-special/gnome-copied-files");

std::string_view viewOf(const QByteArray& data)
{
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

std::vector<std::filesystem::path> copiedPaths(ClipboardAccess& clipboard)
{
    if (const auto list = clipboard.read(uriListFormat))
        return pathsFromUriList(viewOf(*list));
    if (const auto list = clipboard.read(gnomeCopiedFormat))
        return pathsFromGnomeCopiedFiles(viewOf(*list));
    return {};
}

} // namespace

CopyShortcutFileManager::CopyShortcutFileManager(ActiveApplication& activeApplication,
                                                 std::unique_ptr<ShortcutKeyboard> keyboard,
                                                 std::unique_ptr<ClipboardAccess> clipboard)
    : m_activeApplication(activeApplication)
    , m_keyboard(std::move(keyboard))
    , m_clipboard(std::move(clipboard))
{
}

CopyShortcutFileManager::~CopyShortcutFileManager() = default;

bool CopyShortcutFileManager::isUsable() const
{
    return m_keyboard && m_keyboard->isValid() && m_clipboard && m_clipboard->isValid();
}

bool CopyShortcutFileManager::canAskForAccess() const
{
    return isUsable() && m_keyboard->asksUser();
}

void CopyShortcutFileManager::askForAccess()
{
    if (canAskForAccess())
        m_keyboard->requestAccess([](bool) {});
}

CopyShortcutFileManager::Access CopyShortcutFileManager::waitForAccess()
{
    // The answer may come at once (a keyboard of the compositor's, a grant already given) or after the desktop
    // asked the user; it may also come after we stopped waiting, so it goes to a place that outlives this call.
    struct Answer {
        bool given = false;
        bool granted = false;
        QEventLoop* loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    m_keyboard->requestAccess([answer](bool granted) {
        answer->given = true;
        answer->granted = granted;
        if (answer->loop)
            answer->loop->quit();
    });
    if (answer->given)
        return answer->granted ? Access::granted : Access::refused;

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    answer->loop = &loop;
    timeout.start(defaultAccessTime);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    answer->loop = nullptr;
    if (!answer->granted)
        return Access::refused;

    // The desktop's dialog had the focus: the keys may go only once the file manager has it again.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_activeApplication.isFileManagerFrontmost())
            loop.quit();
    });
    timeout.start(refocusTime);
    poll.start(50);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_activeApplication.isFileManagerFrontmost() ? Access::granted : Access::elsewhere;
}

FileManager::Selection CopyShortcutFileManager::fetchSelection()
{
    if (!isUsable())
        return Selection{false, {}};
    // Only a file manager gets the copy shortcut (a terminal would take it as an interrupt). A shortcut used
    // again while the first one still waits gets nothing.
    if (m_fetching)
        return Selection{true, {}};
    if (!m_activeApplication.isFileManagerFrontmost()) {
        LatencyTrace::mark("copy: no file manager in front");
        return Selection{true, {}};
    }
    LatencyTrace::mark("copy: file manager in front, asking for access");
    m_fetching = true;
    const Access access = waitForAccess();
    LatencyTrace::mark(access == Access::granted   ? "copy: access granted"
                       : access == Access::refused ? "copy: access refused"
                                                   : "copy: the file manager lost the focus");
    if (access != Access::granted) {
        m_fetching = false;
        // Refused (or never answered): what the user can do is the "not allowed" message's. A file manager that
        // did not get the focus back after a grant gives nothing this time.
        return Selection{access == Access::elsewhere, {}};
    }

    ClipboardAccess::Content before = m_clipboard->snapshot();
    const std::uint64_t changes = m_clipboard->changeCount();

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(m_clipboard.get(), &ClipboardAccess::changed, &loop, [&] { loop.quit(); });
    m_keyboard->sendCopyShortcut();
    LatencyTrace::mark("copy: shortcut sent");
    timeout.start(m_answerTime);
    if (m_clipboard->changeCount() == changes)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(connection);

    std::vector<std::filesystem::path> items;
    if (m_clipboard->changeCount() != changes) {
        items = copiedPaths(*m_clipboard);
        LatencyTrace::mark(("copy: " + std::to_string(items.size()) + " paths read").c_str());

        // Put back what the clipboard held; an empty clipboard becomes empty again.
        m_clipboard->set(std::move(before));
    }
    m_fetching = false;
    return Selection{true, std::move(items)};
}

bool CopyShortcutFileManager::showItems(const std::vector<std::filesystem::path>& items)
{
    return showItemsInFileManager(items);
}

} // namespace morphlane::wayland
