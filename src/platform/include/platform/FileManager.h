#pragma once

#include <filesystem>
#include <vector>

namespace morphlane {

/// Talks to the frontmost file manager: reads its selection and shows items in it. GUI thread only.
class FileManager {
public:
    struct Selection {
        /// False when this desktop does not let the application read the selection.
        bool permitted = true;
        /// The selected items, files and folders alike, in the file manager's order.
        std::vector<std::filesystem::path> items;
    };

    virtual ~FileManager() = default;

    /// The selection of the frontmost file manager; blocks the GUI thread (events keep being processed)
    /// for at most a short time-out. An empty list when no file manager answers.
    virtual Selection fetchSelection() = 0;
    /// Ends the last `fetchSelection`: gives back at once what reading the selection borrowed (the clipboard),
    /// if it is still held. Called once what was read is on the screen; without the call it is given back a
    /// short time after the fetch, and always before the next one.
    virtual void finishFetch() {}
    /// Asks the desktop's file manager to show and select `items`; best effort, returns at once.
    /// False when the request could not be sent.
    virtual bool showItems(const std::vector<std::filesystem::path>& items) = 0;
    /// Selects `items` (all in one folder) in the window of the file manager the last selection came from,
    /// which shows that folder; never opens a window. Best effort, returns at once: false when this file
    /// manager offers no way to do it (then nothing happens).
    virtual bool selectItems(const std::vector<std::filesystem::path>& items)
    {
        (void)items;
        return false;
    }
    /// Whether this desktop asks the user itself, in a dialog of its own, to let the selection be read (instead
    /// of a pane of the system's settings).
    virtual bool canAskForAccess() const { return false; }
    /// Has the desktop ask the user now; returns at once (the answer counts from the next reading on).
    virtual void askForAccess() {}
};

} // namespace morphlane
