#include "wayland/CopyShortcutFileManager.h"

#include "desktop/FileManagerDBus.h"
#include "platform/ActiveApplication.h"
#include "platform/UriList.h"
#include "wayland/DataControlClipboard.h"
#include "wayland/ShortcutKeyboard.h"

#include <QEventLoop>
#include <QTimer>

namespace morphlane::wayland {

namespace {

const QString uriListFormat = QStringLiteral("text/uri-list");
const QString gnomeCopiedFormat = QStringLiteral("x-special/gnome-copied-files");

std::string_view viewOf(const QByteArray& data)
{
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

std::vector<std::filesystem::path> copiedPaths(DataControlClipboard& clipboard)
{
    if (const auto list = clipboard.read(uriListFormat))
        return pathsFromUriList(viewOf(*list));
    if (const auto list = clipboard.read(gnomeCopiedFormat))
        return pathsFromGnomeCopiedFiles(viewOf(*list));
    return {};
}

} // namespace

CopyShortcutFileManager::CopyShortcutFileManager(WaylandConnection& connection, ActiveApplication& activeApplication,
                                                 std::unique_ptr<ShortcutKeyboard> keyboard)
    : m_activeApplication(activeApplication)
    , m_keyboard(std::move(keyboard))
    , m_clipboard(std::make_unique<DataControlClipboard>(connection))
{
}

CopyShortcutFileManager::~CopyShortcutFileManager() = default;

bool CopyShortcutFileManager::isUsable() const
{
    return m_keyboard && m_keyboard->isValid() && m_clipboard->isValid();
}

FileManager::Selection CopyShortcutFileManager::fetchSelection()
{
    if (!isUsable())
        return Selection{false, {}};
    // Only a file manager gets the copy shortcut (a terminal would take it as an interrupt). A shortcut used
    // again while the first one still waits gets nothing.
    if (m_fetching || !m_activeApplication.isFileManagerFrontmost())
        return Selection{true, {}};
    m_fetching = true;

    DataControlClipboard::Content before = m_clipboard->snapshot();
    const std::uint64_t changes = m_clipboard->changeCount();

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection =
        QObject::connect(m_clipboard.get(), &DataControlClipboard::changed, &loop, [&] { loop.quit(); });
    m_keyboard->sendCopyShortcut();
    timeout.start(m_answerTime);
    if (m_clipboard->changeCount() == changes)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(connection);

    std::vector<std::filesystem::path> items;
    if (m_clipboard->changeCount() != changes) {
        items = copiedPaths(*m_clipboard);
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
