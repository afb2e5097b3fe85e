#include "onboarding/FolderAccess.h"

#include <QStandardPaths>

#include <system_error>

namespace morphlane::FolderAccess {

std::array<std::filesystem::path, 3> folders()
{
    std::array<std::filesystem::path, 3> result;
    const QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation};
    for (size_t i = 0; i < result.size(); ++i) {
        const QString folder = QStandardPaths::writableLocation(locations[i]);
        if (!folder.isEmpty())
            result[i] = folder.toStdString();
    }
    return result;
}

int listableCount(const std::array<std::filesystem::path, 3>& folders)
{
    int count = 0;
    for (const std::filesystem::path& folder : folders) {
        if (folder.empty())
            continue;
        // Listing means opening the folder and reading its first entry; the reason of a failure is not kept.
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (!error)
            ++count;
    }
    return count;
}

int grantedCount(bool ask, bool asked)
{
    if (!ask && !asked)
        return 0;
    return listableCount(folders());
}

} // namespace morphlane::FolderAccess
