#include "engine/FileItem.h"
#include "core/PathNames.h"

#include "engine/Capabilities.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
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

std::int64_t sizeOf(const fs::path& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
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
    // 8-4-4-4-12 upper-case hexadecimal digits.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

FileItem FileItem::make(const fs::path& url)
{
    FileItem item;
    item.id = newID();
    item.url = url;
    item.kind = detectFileKind(url);
    item.size = sizeOf(url);
    item.targets = Capabilities::targets(item.kind, lowerExtension(url));
    item.target = Capabilities::defaultTarget(item.kind, item.targets);
    return item;
}

std::vector<FileItem> FileItem::makeAll(const std::vector<fs::path>& urls)
{
    // The kind and the offer follow from the extension alone: each extension of the list is looked up once.
    std::vector<FileItem> items;
    items.reserve(urls.size());
    std::map<std::string, std::size_t> firstWith;
    for (const fs::path& url : urls) {
        const auto [known, added] = firstWith.try_emplace(lowerExtension(url), items.size());
        if (added) {
            items.push_back(make(url));
            continue;
        }
        // What depends on the file itself is its own.
        FileItem item = items[known->second];
        item.id = newID();
        item.url = url;
        item.size = sizeOf(url);
        items.push_back(std::move(item));
    }
    return items;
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
