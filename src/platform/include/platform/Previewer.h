#pragma once

#include <filesystem>
#include <vector>

namespace morphlane {

/// Opens a quick preview of files. GUI thread only.
class Previewer {
public:
    virtual ~Previewer() = default;

    /// Starts a preview of `files` (the desktop's previewer shows the first one) without waiting for it;
    /// best effort, failures are not reported.
    virtual void preview(const std::vector<std::filesystem::path>& files) = 0;
};

} // namespace morphlane
