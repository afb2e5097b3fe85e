#pragma once

#include "platform/Trash.h"

namespace morphlane {

/// The freedesktop trash of the user's data folder (`QFile::moveToTrash`).
class FreedesktopTrash final : public Trash {
public:
    int moveToTrash(const std::vector<std::filesystem::path>& files) override;
};

} // namespace morphlane
