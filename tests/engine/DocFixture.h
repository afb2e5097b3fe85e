#pragma once
// Writes small Word 97–2003 files for the tests: an OLE compound file (libgsf) holding a WordDocument stream
// with 8-bit text and one character-property page, and a 1Table stream with the piece table.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morphlane::test {

struct DocRun {
    std::string text; // Latin-1; "\r" ends a paragraph
    bool bold = false;
    bool italic = false;
};

/// Writes `runs` as a .doc file at `file`, at most 60 runs. With `pieces` above 1 the piece table lists the
/// same stored text that many times over, one piece after the other (which no word processor writes: a
/// small file whose text expands). Throws std::runtime_error when libgsf cannot write it.
void writeDoc(const std::filesystem::path& file, const std::vector<DocRun>& runs, std::uint32_t pieces = 1);

/// Writes what a word processor saves for a DOCX with a password: an OLE compound file with an EncryptionInfo and
/// an EncryptedPackage stream (here of made-up bytes).
void writeEncryptedPackage(const std::filesystem::path& file);

} // namespace morphlane::test
