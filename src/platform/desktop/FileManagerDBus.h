#pragma once

#include <filesystem>
#include <vector>

namespace morphlane {

/// Asks the session's file manager (`org.freedesktop.FileManager1.ShowItems`) to show `items` selected in
/// their folder. Returns at once; false when the request could not be sent (no session bus).
bool showItemsInFileManager(const std::vector<std::filesystem::path>& items);

} // namespace morphlane
