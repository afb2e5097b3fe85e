#include "platform/UriList.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace morphlane {

namespace {

std::optional<int> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Percent-decoding; nothing for a broken escape or an escaped NUL, which no file name can hold.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto high = hexValue(text[i + 1]);
        const auto low = hexValue(text[i + 2]);
        if (!high || !low)
            return std::nullopt;
        const char c = static_cast<char>(*high * 16 + *low);
        if (c == '\0')
            return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return std::tolower(static_cast<unsigned char>(t)) == p;
           });
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

template <typename Fn> void forEachLine(std::string_view text, Fn&& fn)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        fn(trimmed(text.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

} // namespace

std::filesystem::path pathFromFileUri(std::string_view uri)
{
    if (!startsWithNoCase(uri, "file:"))
        return {};
    std::string_view rest = uri.substr(5);
    // A query or a fragment is not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos)
            return {};
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost")))
            return {};
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return {};
    const auto decoded = percentDecoded(rest);
    if (!decoded)
        return {};
    return std::filesystem::path(*decoded);
}

std::vector<std::filesystem::path> pathsFromUriList(std::string_view text)
{
    std::vector<std::filesystem::path> paths;
    forEachLine(text, [&](std::string_view line) {
        if (line.empty() || line.front() == '#')
            return;
        auto path = pathFromFileUri(line);
        if (!path.empty())
            paths.push_back(std::move(path));
    });
    return paths;
}

std::vector<std::filesystem::path> pathsFromGnomeCopiedFiles(std::string_view text)
{
    const auto end = text.find('\n');
    const std::string_view first = trimmed(text.substr(0, end));
    if ((first != "copy" && first != "cut") || end == std::string_view::npos)
        return {};
    return pathsFromUriList(text.substr(end + 1));
}

} // namespace morphlane
