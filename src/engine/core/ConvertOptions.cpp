#include "engine/ConvertOptions.h"

namespace morphlane {

std::string_view rawValue(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::light: return "light";
    case CompressionLevel::balanced: return "balanced";
    case CompressionLevel::strong: return "strong";
    }
    return "balanced";
}

std::optional<CompressionLevel> compressionLevelFromRaw(std::string_view raw)
{
    for (CompressionLevel level : allCompressionLevels)
        if (rawValue(level) == raw)
            return level;
    return std::nullopt;
}

} // namespace morphlane
