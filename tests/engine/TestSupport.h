#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace morphlane::test {

/// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

/// Gives this test program a home of its own: HOME, the XDG config, data and cache folders and the session bus
/// address point into a fresh folder (with .config and .local/share made), so settings, trash and desktop folders
/// are the program's own and no desktop bus is reachable. The folder must outlive the tests.
std::unique_ptr<TempDir> useTemporaryHome();

/// A PDF file's bytes holding `objects` as objects 1, 2, ... in order, with its cross-reference table; object 1
/// is the catalogue.
std::string pdfFromObjects(const std::vector<std::string>& objects);

/// Writes `bytes` to `file` (created or truncated).
void writeFile(const std::filesystem::path& file, const std::string& bytes);

/// The whole content of `file`.
std::string readFile(const std::filesystem::path& file);

/// Runs a command through the shell and returns its exit status; its output goes to `output` when given.
int runCommand(const std::string& command, std::string* output = nullptr);

/// Quotes one argument for the shell.
std::string shellQuote(const std::string& text);

} // namespace morphlane::test
