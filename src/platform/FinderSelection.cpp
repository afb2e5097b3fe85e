#include "platform/FinderSelection.h"

#include "platform/FileManager.h"
#include "platform/PathText.h"
#include "platform/Platform.h"

#include <QStandardPaths>

#include <algorithm>

namespace morphlane::FinderSelection {

namespace {

std::filesystem::path& selectionFolder()
{
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path folderOf(const std::filesystem::path& item)
{
    return item.lexically_normal().parent_path();
}

std::filesystem::path normalFolder(const std::filesystem::path& folder)
{
    // "/a/b/" and "/a/b" are the same folder.
    auto normal = folder.lexically_normal();
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

} // namespace

Result fetch()
{
    return fetch(Platform::instance().fileManager());
}

Result fetch(FileManager& fileManager)
{
    const FileManager::Selection selection = fileManager.fetchSelection();
    if (!selection.permitted)
        return Result{false, {}};
    if (!selection.items.empty())
        selectionFolder() = folderOf(selection.items.front());
    return Result{true, selection.items};
}

void finish()
{
    Platform::instance().fileManager().finishFetch();
}

void select(const std::vector<std::filesystem::path>& results)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    select(results, Platform::instance().fileManager(), textPath(desktop));
}

void select(const std::vector<std::filesystem::path>& results, FileManager& fileManager,
            const std::filesystem::path& desktopFolder)
{
    if (!shouldSelect(results, selectionFolder(), desktopFolder))
        return;
    // Best effort: a file manager that does not answer, or cannot select without opening a window, leaves its
    // selection as it was.
    fileManager.selectItems(results);
}

bool shouldSelect(const std::vector<std::filesystem::path>& results, const std::filesystem::path& selectionFolder,
                  const std::filesystem::path& desktopFolder)
{
    if (results.empty())
        return false;
    const auto folder = folderOf(results.front());
    if (folder.empty())
        return false;
    const bool oneFolder = std::all_of(results.begin(), results.end(),
                                       [&](const std::filesystem::path& r) { return folderOf(r) == folder; });
    if (!oneFolder)
        return false;
    return (!selectionFolder.empty() && folder == normalFolder(selectionFolder)) ||
           (!desktopFolder.empty() && folder == normalFolder(desktopFolder));
}

std::filesystem::path lastSelectionFolder()
{
    return selectionFolder();
}

} // namespace morphlane::FinderSelection
