#include "FileManagers.h"
#include "platform/Sounds.h"
#include "x11/X11Keys.h"

#include <gtest/gtest.h>

// X11 last: its macros (None, Bool, …) clash with other headers.
#include <X11/X.h>

using namespace morphlane;

TEST(FileManagers, KnownWindowClassesIncludingDesktopWindows)
{
    struct Case {
        const char* instance;
        const char* className;
        bool fileManager;
    };
    const Case cases[] = {
        {"thunar", "Thunar", true},
        {"pcmanfm", "Pcmanfm", true},
        {"pcmanfm-qt", "pcmanfm-qt", true},
        {"org.gnome.Nautilus", "org.gnome.Nautilus", true},
        {"desktop_window", "Nautilus", true},
        {"desktop_window", "Caja", true},
        {"nemo-desktop", "Nemo-desktop", true},
        {"dolphin", "dolphin", true},
        {"xterm", "XTerm", false},
        {"thunar-settings", "Thunar-settings", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + "/" + c.className);
        EXPECT_EQ(isFileManagerWindowClass(c.instance, c.className), c.fileManager);
    }
}

TEST(FileManagers, ResultsAreSelectedOnlyWhereShowItemsReusesTheWindow)
{
    struct Case {
        const char* instance;
        const char* className;
        ResultSelection way;
    };
    const Case cases[] = {
        {"org.gnome.Nautilus", "org.gnome.Nautilus", ResultSelection::showItems},
        {"nautilus", "Nautilus", ResultSelection::showItems},
        {"nemo", "Nemo", ResultSelection::showItems},
        {"dolphin", "dolphin", ResultSelection::showItems},
        {"org.kde.dolphin", "org.kde.dolphin", ResultSelection::showItems},
        // Every call of these opens a window of its own, or there is no call at all.
        {"thunar", "Thunar", ResultSelection::none},
        {"xfdesktop", "Xfdesktop", ResultSelection::none},
        {"caja", "Caja", ResultSelection::none},
        {"pcmanfm", "Pcmanfm", ResultSelection::none},
        {"pcmanfm-qt", "pcmanfm-qt", ResultSelection::none},
        {"", "", ResultSelection::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + "/" + c.className);
        EXPECT_EQ(resultSelection(c.instance, c.className), c.way);
    }
}

TEST(FileManagers, OnlyMeasuredFileManagersAreTakenAtTheirPingAnswer)
{
    EXPECT_TRUE(copiesBeforePingAnswer("thunar", "Thunar"));
    EXPECT_TRUE(copiesBeforePingAnswer("desktop_window", "Pcmanfm"));
    EXPECT_TRUE(copiesBeforePingAnswer("xfdesktop", "Xfdesktop"));
    EXPECT_FALSE(copiesBeforePingAnswer("desktop_window", "Nautilus"));
    EXPECT_FALSE(copiesBeforePingAnswer("dolphin", "dolphin"));
    EXPECT_FALSE(copiesBeforePingAnswer("pcmanfm-qt", "pcmanfm-qt"));
}

TEST(X11Keys, GrabVariantsCoverCapsLockAndNumLock)
{
    const unsigned base = ControlMask | Mod1Mask;
    EXPECT_EQ(x11::grabModifierVariants(base, Mod2Mask),
              (std::vector<unsigned>{base, base | LockMask, base | Mod2Mask, base | LockMask | Mod2Mask}));
    // No Num Lock key on this keyboard: two variants.
    EXPECT_EQ(x11::grabModifierVariants(base, 0), (std::vector<unsigned>{base, base | LockMask}));
    EXPECT_EQ(x11::withoutLocks(base | LockMask | Mod2Mask | Button1Mask, Mod2Mask), base);
}

TEST(Sounds, DesignedNamesPlayThemeEvents)
{
    const std::pair<const char*, const char*> names[] = {{"Glass", "complete"},
                                                         {"Basso", "dialog-error"},
                                                         {"Pop", "message-new-instant"},
                                                         {"Tink", "bell"},
                                                         {"Hero", "service-login"}};
    for (const auto& [designed, event] : names) {
        SystemSound sound{};
        ASSERT_TRUE(soundFromName(designed, sound)) << designed;
        EXPECT_EQ(soundEventName(sound), event);
    }
    SystemSound sound{};
    EXPECT_FALSE(soundFromName("Sosumi", sound));
}
