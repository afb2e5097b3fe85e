#include "FileManagers.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace morphlane {

namespace {

// WM_CLASS names, lower case. Desktop windows: Nautilus and Caja name theirs "desktop_window" with their
// own class, PCManFM and PCManFM-Qt use their program name, Nemo runs "nemo-desktop", and Thunar's desktop
// is drawn by xfdesktop.
constexpr std::array<std::string_view, 11> knownClasses = {
    "nautilus", "org.gnome.nautilus", "nemo",    "nemo-desktop", "caja",      "thunar",
    "dolphin",  "org.kde.dolphin",    "pcmanfm", "pcmanfm-qt",   "xfdesktop",
};

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool known(std::string_view name)
{
    return std::any_of(knownClasses.begin(), knownClasses.end(),
                       [name](std::string_view k) { return equalsNoCase(name, k); });
}

// File managers whose ShowItems reuses the window that shows the item's folder (see docs/linux.md).
constexpr std::array<std::string_view, 5> reusingShowItems = {
    "nautilus", "org.gnome.nautilus", "nemo", "dolphin", "org.kde.dolphin",
};

} // namespace

ResultSelection resultSelection(std::string_view instance, std::string_view className)
{
    const auto reuses = [](std::string_view name) {
        return std::any_of(reusingShowItems.begin(), reusingShowItems.end(),
                           [name](std::string_view k) { return equalsNoCase(name, k); });
    };
    return reuses(className) || reuses(instance) ? ResultSelection::showItems : ResultSelection::none;
}

bool isFileManagerWindowClass(std::string_view instance, std::string_view className)
{
    return known(className) || known(instance);
}

} // namespace morphlane
