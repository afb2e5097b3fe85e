#pragma once

#include <QString>

#include <array>
#include <filesystem>

namespace morphlane::FolderAccess {

/// The settings key that records that the folders were asked for once.
inline const QString askedKey = QStringLiteral("folderAccess.asked");

/// The user's Desktop, Documents and Downloads folders (the XDG user directories), in this order. Any thread.
std::array<std::filesystem::path, 3> folders();

/// How many of `folders` exist and can be listed; an empty path or a listing error does not count. Any thread;
/// touches the file system, so not on the GUI thread.
int listableCount(const std::array<std::filesystem::path, 3>& folders);

/// The count of `folders()` the guide shows: 0 without touching any folder while the folders were never asked
/// for (`ask` false and `asked` false), else `listableCount(folders())`. The caller records `askedKey` when `ask`
/// is true. Any thread; not on the GUI thread.
int grantedCount(bool ask, bool asked);

} // namespace morphlane::FolderAccess
