#pragma once

#include "app/CommandLine.h"

/// The command-line tool mode: one edit tool on one file, one line of output, exit.
namespace morphlane::ToolMode {

/// Runs the request inside a new QCoreApplication's event loop: the file is classified and the settings
/// read on the main thread, the tool runs off it, then one line goes to standard output, "OK " and the
/// written file's path or "ERR " and the error's sentence. Returns the exit status: 0 after every run
/// (success or failure), 2 for an identifier that names no tool (after printing the "unknown tool " line).
int run(int& argc, char** argv, const CommandLine::ToolRequest& request);

} // namespace morphlane::ToolMode
