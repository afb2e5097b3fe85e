#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace morphlane {

/// The local files named by a `text/uri-list` body, in order: one URI per line (LF or CR LF), lines starting
/// with '#' are comments. Only `file:` URIs of this machine (no host or "localhost") with an absolute path
/// count; their paths are percent-decoded. Every other line is skipped.
std::vector<std::filesystem::path> pathsFromUriList(std::string_view text);

/// The local files of an `x-special/gnome-copied-files` body: a first line "copy" or "cut", then one URI per
/// line, read like `pathsFromUriList`. Empty when the first line is neither.
std::vector<std::filesystem::path> pathsFromGnomeCopiedFiles(std::string_view text);

/// The local path of one `file:` URI; empty when the URI is not a local file URI or is malformed.
std::filesystem::path pathFromFileUri(std::string_view uri);

} // namespace morphlane
