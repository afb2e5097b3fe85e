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

} // namespace morphlane::CommandLine
