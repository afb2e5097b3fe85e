#include "engine/FileItem.h"
#include "core/PathNames.h"

#include "engine/Capabilities.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

bool isHidden(const fs::path& p)
{
    const std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

} // namespace

std::string FileItem::newID()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t r = engine();
        for (std::size_t j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

FileItem FileItem::make(const fs::path& url)
{
    FileItem item;
    item.id = newID();
    item.url = url;
    item.kind = detectFileKind(url);
    std::error_code ec;
    const auto size = fs::file_size(url, ec);
    item.size = ec ? 0 : static_cast<std::int64_t>(size);
    item.targets = Capabilities::targets(item.kind, lowerExtension(url));
    item.target = Capabilities::defaultTarget(item.kind, item.targets);
    return item;
}

std::vector<fs::path> FileItem::expand(const fs::path& url)
{
    std::error_code ec;
    const fs::file_status status = fs::status(url, ec); // follows links
    if (ec || !fs::exists(status))
        return {};
    if (!fs::is_directory(status))
        return {url};

    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(url, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return {};
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        if (isHidden(entry.path())) {
            // Hidden folders are skipped with everything inside them.
            if (entry.is_directory(ec) && !entry.is_symlink(ec))
                it.disable_recursion_pending();
            continue;
        }
        // Only regular files; symbolic links and folders are dropped (the link itself is looked at).
        std::error_code linkEc;
        const fs::file_status own = entry.symlink_status(linkEc);
        if (!linkEc && fs::is_regular_file(own))
            files.push_back(entry.path());
    }
    return files;
}

} // namespace morphlane
