#pragma once

#include <filesystem>
#include <vector>

namespace morphlane {

class FileManager;

/// Reads the frontmost file manager's selection when the shortcut fires, and selects the results of a run
/// in the file manager afterwards. GUI thread only; both calls may block it briefly.
namespace FinderSelection {

/// The outcome of `fetch()`: the selected items, or that the desktop does not permit reading them.
struct Result {
    /// False when the selection may not be read (no synthetic input on this desktop).
    bool permitted = true;
    /// Selected files and folders in the file manager's order; empty when nothing is selected.
    std::vector<std::filesystem::path> files;

    bool operator==(const Result&) const = default;
};

/// The selection of the frontmost file manager; remembers the folder it came from for `select`.
Result fetch();
/// As `fetch()`, through `fileManager`.
Result fetch(FileManager& fileManager);

/// Ends the last `fetch()` once its selection is on the screen: what reading it borrowed (the clipboard) is
/// given back now rather than a short time later.
void finish();

/// Shows and selects `results` in the file manager, when they qualify (`shouldSelect` with the folder of
/// the last fetched selection and the desktop folder); otherwise does nothing. Failures are ignored.
void select(const std::vector<std::filesystem::path>& results);
/// As `select()`, through `fileManager` and with `desktopFolder` as the desktop.
void select(const std::vector<std::filesystem::path>& results, FileManager& fileManager,
            const std::filesystem::path& desktopFolder);

/// Whether `results` are selected: they are not empty, all lie directly in one folder, and that folder is
/// `selectionFolder` (where the last selection came from) or `desktopFolder`.
bool shouldSelect(const std::vector<std::filesystem::path>& results, const std::filesystem::path& selectionFolder,
                  const std::filesystem::path& desktopFolder);

/// The folder the last non-empty fetched selection came from; empty before that.
std::filesystem::path lastSelectionFolder();

} // namespace FinderSelection

} // namespace morphlane
