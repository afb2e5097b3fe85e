#include "app/CommandLine.h"

#include "engine/Tool.h"
#include "platform/LoginItem.h"

#include <algorithm>
#include <exception>

namespace morphlane::CommandLine {

bool wantsReset(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), "--reset") != arguments.end();
}

int reset()
{
    try {
        LoginItem::create()->unregisterItem();
    } catch (const std::exception&) {
        // A failed removal is ignored on purpose: the switch always ends with status 0.
    }
    return 0;
}

std::optional<ToolRequest> toolRequest(const std::vector<std::string>& arguments)
{
    const auto run = std::find(arguments.begin(), arguments.end(), "--run");
    if (run == arguments.end() || arguments.end() - run < 3)
        return std::nullopt;
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(*(run + 2), error);
    if (error)
        file = *(run + 2);
    return ToolRequest{*(run + 1), file};
}

std::string unknownToolLine(const std::string& toolID)
{
    std::string line = "unknown tool " + toolID + ": [";
    bool first = true;
    for (const Tool& tool : Tool::all()) {
        line += (first ? "\"" : ", \"") + tool.id() + "\"";
        first = false;
    }
    return line + "]";
}

std::string printedPath(const std::filesystem::path& path)
{
    std::string printed;
    for (const char ch : path.string()) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': printed += "\\\\"; break;
        case '\n': printed += "\\n"; break;
        case '\r': printed += "\\r"; break;
        case '\t': printed += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                static const char digits[] = "0123456789abcdef";
                printed += "\\x";
                printed += digits[c >> 4];
                printed += digits[c & 0xF];
            } else {
                printed += ch;
            }
        }
    }
    return printed;
}

} // namespace morphlane::CommandLine
