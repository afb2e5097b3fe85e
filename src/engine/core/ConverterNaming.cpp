// Names for new files: the wanted name, else the first free "name 2", "name 3", … in the folder.
#include "engine/Converter.h"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace morphlane::Converter {

fs::path uniqueURL(const fs::path& dir, const std::string& base, const std::string& ext)
{
    const auto candidate = [&](const std::string& name) { return dir / (ext.empty() ? name : name + "." + ext); };
    fs::path url = candidate(base);
    std::error_code ec;
    // Anything at the name takes it, a dangling symbolic link too: a writer must never follow one.
    for (long long n = 2; fs::exists(fs::symlink_status(url, ec)); ++n)
        url = candidate(base + " " + std::to_string(n));
    return url;
}

} // namespace morphlane::Converter
