#pragma once

#include "engine/OutputFormat.h"
#include "engine/Progress.h"

#include <filesystem>

namespace morphlane {

/// The export presets of the media export.
enum class ExportPreset {
    highestQuality,     ///< H.264 (CRF 18) at the source size; AAC 256 kb/s
    appleM4A,           ///< sound only: AAC 256 kb/s in an M4A container
    hevcHighestQuality, ///< HEVC (CRF 20, tagged hvc1); AAC 192 kb/s
    hevc1920x1080,      ///< the same, fitted into 1920 × 1080, never enlarged
    preset1280x720,     ///< H.264 (CRF 23) fitted into 1280 × 720, never enlarged; AAC 128 kb/s
    passthrough,        ///< streams copied unchanged
};

namespace VideoConverter {

/// Exports the whole of `source` with `preset` into `out`; the container follows `target` (QuickTime for mov,
/// MPEG-4 for mp4, M4A otherwise). Progress is polled every 200 ms from the exporter and reported on the
/// poller's thread, the first report at once. Writes the new file `out` or the next free name (see
/// writeNewFile) and returns it; nothing is left at any name on failure. Throws ConvertError "Can't export this
/// video", "Export failed: " followed by the library's reason, "Export failed", or writeNewFile's sentence.
/// Synchronous, any thread.
std::filesystem::path exportMedia(const std::filesystem::path& source, OutputFormat target, ExportPreset preset,
                                  const std::filesystem::path& out, const Progress& progress);

} // namespace VideoConverter
} // namespace morphlane
