#pragma once

#include "engine/OutputFormat.h"
#include "engine/Progress.h"

#include <filesystem>

namespace morphlane::AudioConverter {

/// Re-encodes the audio of `source` into `out` as 16-bit PCM (wav and caf little-endian, aiff big-endian) or as
/// AAC in an M4A file at (whole part of quality × 192,000) + 128,000 bit/s, at most 160,000 for mono. The
/// source's sample rate and channels are kept. Streams through one 65,536-frame buffer, so memory does not
/// grow with the file's length; progress is reported after each block on the calling thread.
/// Throws ConvertError "Can't convert audio to X without ffmpeg" for any other target, "Out of memory", or
/// the media library's own text when the source cannot be read or the output cannot be written, or
/// writeNewFile's sentence for a write the system refused. Writes the new file `out` or the next free name and
/// returns it; nothing is left at any name on failure. Synchronous, any thread.
std::filesystem::path convert(const std::filesystem::path& source, OutputFormat target, double quality,
                              const std::filesystem::path& out, const Progress& progress);

/// The AAC bit rate in bit/s for `quality` (0 to 1) and `channels`.
long long aacBitRate(double quality, int channels);

} // namespace morphlane::AudioConverter
