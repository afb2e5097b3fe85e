#pragma once

#include <string_view>

namespace morphlane {

/// Whether a window whose WM_CLASS holds `instance` and `className` belongs to a known file manager
/// (Nautilus, Nemo, Caja, Thunar, Dolphin, PCManFM, PCManFM-Qt) or to the desktop window one of them draws.
bool isFileManagerWindowClass(std::string_view instance, std::string_view className);

/// How results are selected in a file manager's window that shows their folder, without opening a window.
enum class ResultSelection {
    /// `org.freedesktop.FileManager1.ShowItems`: this file manager selects in the window that already shows
    /// the folder (Nautilus and Nemo select the last item, Dolphin all of them).
    showItems,
    /// No call selects in an existing window (every one this file manager offers opens a new window, or it
    /// answers no call at all): the results are not selected.
    none,
};

/// Whether the file manager is known (measured, see bench/README.md) to take the clipboard for the copy shortcut
/// before it answers a `_NET_WM_PING` sent right behind the keys: then its answer without an owner change means
/// that nothing is selected, with no time to wait after it.
bool copiesBeforePingAnswer(std::string_view instance, std::string_view className);

/// The way to select results in the file manager whose window has the WM_CLASS `instance` and `className`.
ResultSelection resultSelection(std::string_view instance, std::string_view className);

} // namespace morphlane
