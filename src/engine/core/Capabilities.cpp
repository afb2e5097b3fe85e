#include "engine/Capabilities.h"

#include "core/Kinds.h"
#include "engine/ConvertError.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace morphlane::Capabilities {
namespace {

std::mutex overrideMutex;
bool overridden = false;
std::optional<fs::path> overridePath;

bool isExecutableFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<fs::path> findFFmpeg()
{
    std::vector<fs::path> candidates;
    // The application's own copy: <prefix>/libexec/morphlane/ffmpeg beside <prefix>/bin/morphlane.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.has_parent_path())
        candidates.push_back(self.parent_path().parent_path() / "libexec" / "morphlane" / "ffmpeg");
    candidates.emplace_back("/usr/local/bin/ffmpeg");
    candidates.emplace_back("/usr/bin/ffmpeg");
    for (const fs::path& candidate : candidates)
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

const std::optional<fs::path>& realFFmpeg()
{
    static const std::optional<fs::path> found = findFFmpeg(); // thread-safe, once per process
    return found;
}

bool contains(const std::set<std::string>& set, const std::string& value)
{
    return set.find(value) != set.end();
}

} // namespace

const std::optional<fs::path>& ffmpeg()
{
    {
        const std::lock_guard lock(overrideMutex);
        if (overridden)
            return overridePath;
    }
    return realFFmpeg();
}

void overrideFFmpegForTesting(std::optional<fs::path> path)
{
    const std::lock_guard lock(overrideMutex);
    overridden = true;
    overridePath = std::move(path);
}

void clearFFmpegOverrideForTesting()
{
    const std::lock_guard lock(overrideMutex);
    overridden = false;
    overridePath.reset();
}

const std::set<std::string>& writableImageTypes()
{
    static const std::set<std::string> types = []() -> std::set<std::string> {
        try {
            return kinds::image().writableTypes();
        } catch (const ConvertError&) {
            return {};
        }
    }();
    return types;
}

bool canWriteImage(OutputFormat format)
{
    // Every picture is offered JPEG and PNG (targets), written by libvips' own savers: answered without loading the
    // image module, so that a ring over a picture that only shows it never maps libvips.
    if (format == OutputFormat::jpeg || format == OutputFormat::png)
        return true;
    const std::optional<std::string> mime = imageMimeType(format);
    return mime && writableImageTypes().count(*mime) != 0;
}

const std::set<std::string>& nativeAVExts()
{
    static const std::set<std::string> exts = {"mp4",  "mov",  "m4v", "m4a", "mp3",  "wav", "aif",
                                               "aiff", "aifc", "caf", "aac", "flac", "3gp"};
    return exts;
}

std::vector<OutputFormat> targets(FileKind kind, const std::string& ext)
{
    const bool hasFFmpeg = ffmpeg().has_value();
    const bool native = contains(nativeAVExts(), ext);
    std::vector<OutputFormat> list;
    switch (kind) {
    case FileKind::image: list = {OutputFormat::jpeg, OutputFormat::png, OutputFormat::pdf}; break;
    case FileKind::pdf: list = {OutputFormat::jpeg, OutputFormat::png}; break;
    case FileKind::document: list = {OutputFormat::pdf, OutputFormat::docx}; break;
    case FileKind::audio:
        if (native || hasFFmpeg) {
            if (hasFFmpeg)
                list.push_back(OutputFormat::mp3);
            list.push_back(OutputFormat::m4a);
            list.push_back(OutputFormat::wav);
        }
        break;
    case FileKind::video:
        if (native || hasFFmpeg) {
            list = {OutputFormat::mp4, OutputFormat::mov};
            if (hasFFmpeg)
                list.push_back(OutputFormat::gif);
            list.push_back(hasFFmpeg ? OutputFormat::mp3 : OutputFormat::m4a);
        }
        break;
    case FileKind::unsupported: break;
    }
    std::erase_if(list, [&](OutputFormat f) { return contains(aliases(f), ext); });
    return list;
}

std::optional<OutputFormat> defaultTarget(FileKind kind, const std::vector<OutputFormat>& offered)
{
    std::vector<OutputFormat> preference;
    switch (kind) {
    case FileKind::image: preference = {OutputFormat::jpeg, OutputFormat::png}; break;
    case FileKind::pdf: preference = {OutputFormat::png}; break;
    case FileKind::document: preference = {OutputFormat::pdf, OutputFormat::docx}; break;
    case FileKind::audio: preference = {OutputFormat::mp3, OutputFormat::m4a}; break;
    case FileKind::video: preference = {OutputFormat::mp4, OutputFormat::mov}; break;
    case FileKind::unsupported: break;
    }
    for (OutputFormat f : preference)
        if (std::find(offered.begin(), offered.end(), f) != offered.end())
            return f;
    if (!offered.empty())
        return offered.front();
    return std::nullopt;
}

bool needsFFmpeg(FileKind kind, const std::string& ext, OutputFormat target)
{
    if (kind != FileKind::audio && kind != FileKind::video)
        return false;
    if (contains(nativeAVExts(), ext)) {
        switch (target) {
        case OutputFormat::mp3:
        case OutputFormat::flac:
        case OutputFormat::opus:
        case OutputFormat::gif:
        case OutputFormat::webm:
        case OutputFormat::mkv: return true;
        default: return false;
        }
    }
    return true;
}

} // namespace morphlane::Capabilities
