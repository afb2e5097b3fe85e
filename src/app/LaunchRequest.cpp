#include "app/LaunchRequest.h"

namespace morphlane {

bool LaunchRequest::isEmpty() const
{
    return openedFiles.empty() && !convertFiles && !shrinkFiles && !settings && !welcome && !window && !trigger;
}

LaunchRequest LaunchRequest::fromArguments(const std::vector<std::string>& arguments, const std::filesystem::path& cwd)
{
    LaunchRequest request;
    std::vector<std::filesystem::path>* files = &request.openedFiles;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--convert") {
            files = &request.convertFiles.emplace();
        } else if (argument == "--shrink") {
            files = &request.shrinkFiles.emplace();
        } else if (argument == "--settings") {
            request.settings = true;
        } else if (argument == "--welcome") {
            request.welcome = true;
        } else if (argument == "--window") {
            request.window = true;
        } else if (argument == "--trigger") {
            request.trigger = true;
        } else if (argument == "--run") {
            ++i; // "--run TOOL" without a file: ignored with its tool identifier.
        } else if (argument.starts_with("--") || argument.empty()) {
            continue;
        } else {
            const std::filesystem::path path(argument);
            files->push_back(path.is_absolute() ? path : cwd / path);
        }
    }
    return request;
}

std::vector<std::string> LaunchRequest::toArguments() const
{
    std::vector<std::string> arguments;
    for (const auto& file : openedFiles)
        arguments.push_back(file.string());
    for (const auto& [name, list] : {std::pair{"--convert", &convertFiles}, std::pair{"--shrink", &shrinkFiles}}) {
        if (!*list)
            continue;
        arguments.emplace_back(name);
        for (const auto& file : **list)
            arguments.push_back(file.string());
    }
    for (const auto& [name, on] : {std::pair{"--settings", settings}, std::pair{"--welcome", welcome},
                                   std::pair{"--window", window}, std::pair{"--trigger", trigger}})
        if (on)
            arguments.emplace_back(name);
    return arguments;
}

} // namespace morphlane
