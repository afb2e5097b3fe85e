#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace morphlane {

/// The strength of shrinking. Raw values equal the case names.
enum class CompressionLevel { light, balanced, strong };

inline constexpr std::array<CompressionLevel, 3> allCompressionLevels = {
    CompressionLevel::light, CompressionLevel::balanced, CompressionLevel::strong};

std::string_view rawValue(CompressionLevel level);
std::optional<CompressionLevel> compressionLevelFromRaw(std::string_view raw);

/// The options handed to every engine call. No defaults of its own: the settings store fills it.
struct ConvertOptions {
    /// 0 to 1: lossy quality of images, the quality knob of audio and video encoders.
    double quality = 0;
    /// Folder for all results; nothing = next to the source.
    std::optional<std::filesystem::path> outputDir;
    CompressionLevel compression = CompressionLevel::balanced;
    /// When true, converted and edited images carry no image properties.
    bool stripMetadata = false;
};

} // namespace morphlane
