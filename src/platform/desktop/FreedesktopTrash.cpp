#include "desktop/FreedesktopTrash.h"

#include "platform/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace morphlane {

int FreedesktopTrash::moveToTrash(const std::vector<std::filesystem::path>& files)
{
    // Qt 6.4 (Debian 12) reports success but moves the file into a relative "Trash" path under the working
    // folder when the data folder (~/.local/share) does not exist yet: create it first, and check the result.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    int moved = 0;
    for (const auto& file : files) {
        const QString source = pathText(file);
        QString trashed;
        if (!QFile::moveToTrash(source, &trashed))
            continue;
        if (QFileInfo(trashed).isAbsolute()) {
            ++moved;
            continue;
        }
        // Not in the trash after all: put the file back where it was.
        QFile::rename(trashed, source);
    }
    return moved;
}

} // namespace morphlane
