#pragma once
// Writes small Word 97–2003 files for the tests: an OLE compound file (libgsf) holding a WordDocument stream
// with 8-bit text and one character-property page, and a 1Table stream with the piece table.

#include <filesystem>
#include <string>
#include <vector>

namespace morphlane::test {

struct DocRun {
    std::string text; // Latin-1; "\r" ends a paragraph
    bool bold = false;
    bool italic = false;
};

/// Writes `runs` as a .doc file at `file`. Fails the test when libgsf cannot write it.
void writeDoc(const std::filesystem::path& file, const std::vector<DocRun>& runs);

} // namespace morphlane::test
