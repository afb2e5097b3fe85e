#pragma once
// Reading a document's bytes and writing a writer's bytes, with the system's errors.

#include <QByteArray>

#include <filesystem>

namespace morphlane::DocumentFiles {

/// The whole file. Throws std::filesystem::filesystem_error when it cannot be opened or read.
QByteArray read(const std::filesystem::path& path);

/// Fills the new file's temporary `path` with `data`, every write and the final size checked. Throws
/// WriteFailure with the system's error.
void write(const std::filesystem::path& path, const QByteArray& data);

} // namespace morphlane::DocumentFiles
