#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The one-job switches, decided from the raw process arguments before any GUI object exists.
namespace morphlane::CommandLine {

/// True when any argument is "--reset".
bool wantsReset(const std::vector<std::string>& arguments);

/// "--reset": removes the login item (a failure is ignored) and gives the exit status, 0.
int reset();

/// One tool run asked for with "--run" tool-identifier file-path.
struct ToolRequest {
    std::string toolID;
    /// Absolute: a relative path is taken from the current folder.
    std::filesystem::path file;
};

/// The request of the first "--run" among the arguments (the program path included), when at least two
/// arguments follow it; nothing otherwise (a later "--run" is not looked for).
std::optional<ToolRequest> toolRequest(const std::vector<std::string>& arguments);

/// The line printed for an identifier that names no tool: "unknown tool ", the identifier, ": ", then every
/// tool's identifier in list order as ["crop.1x1", "crop.4x5", …].
std::string unknownToolLine(const std::string& toolID);

/// A path as the tool mode prints it: a backslash doubled, line feed, carriage return and tab as \n, \r and
/// \t, any other control character as \x and two hex digits; so a result stays one line whatever its name.
std::string printedPath(const std::filesystem::path& path);

} // namespace morphlane::CommandLine
