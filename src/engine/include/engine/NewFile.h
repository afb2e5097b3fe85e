#pragma once

#include <filesystem>
#include <functional>

namespace morphlane {

/// Writes a new file at `out` and never replaces anything: `write` fills a hidden temporary file in the same
/// folder, which takes the name `out` only once `write` has returned and only while that name is still free.
/// On every failure the temporary file is removed, so nothing, not even a partial file, appears at `out`.
/// Throws what `write` throws, or std::filesystem::filesystem_error when the temporary file cannot be made
/// or `out` has been taken meanwhile. Synchronous, any thread.
void writeNewFile(const std::filesystem::path& out,
                  const std::function<void(const std::filesystem::path& temporary)>& write);

} // namespace morphlane
