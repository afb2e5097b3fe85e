#pragma once

#include <filesystem>
#include <vector>

namespace morphlane {

/// Moves files to the desktop's trash. GUI thread only.
class Trash {
public:
    virtual ~Trash() = default;

    /// Moves each of `files` to the trash, in order; gives how many were moved. A file that cannot be
    /// trashed stays where it was.
    virtual int moveToTrash(const std::vector<std::filesystem::path>& files) = 0;
};

} // namespace morphlane
