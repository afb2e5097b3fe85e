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

// GTK 3 file managers measured with bench/ClipboardAnswerBench.cpp: GTK handles the events read before a ping
// first (Thunar's desktop is drawn by xfdesktop, the same toolkit).
constexpr std::array<std::string_view, 3> orderedAnswers = {"thunar", "xfdesktop", "pcmanfm"};

bool inList(std::string_view name, const auto& list)
{
    return std::any_of(list.begin(), list.end(), [name](std::string_view k) { return equalsNoCase(name, k); });
}

} // namespace

bool copiesBeforePingAnswer(std::string_view instance, std::string_view className)
{
    // Desktop windows share instance names ("desktop_window"): the class decides when there is one.
    if (!className.empty())
        return inList(className, orderedAnswers);
    return inList(instance, orderedAnswers);
}

ResultSelection resultSelection(std::string_view instance, std::string_view className)
{
    return inList(className, reusingShowItems) || inList(instance, reusingShowItems) ? ResultSelection::showItems
                                                                                     : ResultSelection::none;
}

bool isFileManagerWindowClass(std::string_view instance, std::string_view className)
{
    return known(className) || known(instance);
}

} // namespace morphlane
