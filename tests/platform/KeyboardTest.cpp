#include "platform/Keyboard.h"

#include <Qt>
#include <gtest/gtest.h>

// X11 last: its macros (None, Bool, …) clash with other headers.
#include <X11/X.h>
#include <X11/keysym.h>

using namespace morphlane;
using namespace morphlane::Keyboard;

namespace {

struct KeyCase {
    std::uint16_t code;
    std::uint32_t keysym;
    int qtKey;
};

// A sample across the table: letters, digits in their odd order, punctuation, named keys, function keys.
const KeyCase keyCases[] = {
    {0, XK_a, Qt::Key_A},
    {8, XK_c, Qt::Key_C},
    {40, XK_k, Qt::Key_K},
    {18, XK_1, Qt::Key_1},
    {23, XK_5, Qt::Key_5},
    {22, XK_6, Qt::Key_6},
    {29, XK_0, Qt::Key_0},
    {24, XK_equal, Qt::Key_Equal},
    {50, XK_grave, Qt::Key_QuoteLeft},
    {36, XK_Return, Qt::Key_Return},
    {48, XK_Tab, Qt::Key_Tab},
    {49, XK_space, Qt::Key_Space},
    {51, XK_BackSpace, Qt::Key_Backspace},
    {53, XK_Escape, Qt::Key_Escape},
    {117, XK_Delete, Qt::Key_Delete},
    {115, XK_Home, Qt::Key_Home},
    {119, XK_End, Qt::Key_End},
    {116, XK_Page_Up, Qt::Key_PageUp},
    {121, XK_Page_Down, Qt::Key_PageDown},
    {123, XK_Left, Qt::Key_Left},
    {126, XK_Up, Qt::Key_Up},
    {122, XK_F1, Qt::Key_F1},
    {120, XK_F2, Qt::Key_F2},
    {96, XK_F5, Qt::Key_F5},
    {111, XK_F12, Qt::Key_F12},
    {76, XK_KP_Enter, Qt::Key_Enter},
};

} // namespace

TEST(KeyboardTable, TranslatesKeysBothWays)
{
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keyCodeFromKeysym(c.keysym), c.code);
        EXPECT_EQ(keysymFromKeyCode(c.code), c.keysym);
        EXPECT_EQ(keyCodeFromQtKey(c.qtKey), c.code);
        EXPECT_EQ(qtKeyFromKeyCode(c.code), c.qtKey);
    }
}

TEST(KeyboardTable, EveryKnownCodeRoundTripsThroughItsKeysym)
{
    for (int code = 0; code < 128; ++code) {
        const auto keysym = keysymFromKeyCode(static_cast<std::uint16_t>(code));
        if (!keysym)
            continue;
        EXPECT_EQ(keyCodeFromKeysym(*keysym), code) << "code " << code;
        EXPECT_TRUE(qtKeyFromKeyCode(static_cast<std::uint16_t>(code)).has_value()) << "code " << code;
    }
}

TEST(KeyboardTable, ShiftedAndUpperCaseSymbolsGiveTheKeysOwnCode)
{
    EXPECT_EQ(keyCodeFromKeysym(XK_K), 40);
    EXPECT_EQ(keyCodeFromKeysym(XK_exclam), 18);
    EXPECT_EQ(keyCodeFromKeysym(XK_ISO_Left_Tab), 48);
    EXPECT_EQ(keyCodeFromQtKey(Qt::Key_Exclam), 18);
    EXPECT_EQ(keyCodeFromQtKey(Qt::Key_Backtab), 48);
    EXPECT_EQ(keyCodeFromQtKey(Qt::Key_Question), 44);
}

TEST(KeyboardTable, KeypadKeysAreTheirOwnByKeysymButTheMainRowByQtKey)
{
    EXPECT_EQ(keyCodeFromKeysym(XK_KP_0), 82);
    EXPECT_EQ(keyCodeFromKeysym(XK_KP_9), 92);
    EXPECT_EQ(keysymFromKeyCode(82), XK_KP_0);
    EXPECT_EQ(keyCodeFromQtKey(Qt::Key_0), 29);
}

TEST(KeyboardTable, UnknownKeysAndModifierKeysHaveNoCode)
{
    EXPECT_FALSE(keyCodeFromKeysym(XK_Shift_L));
    EXPECT_FALSE(keyCodeFromKeysym(XK_Super_L));
    EXPECT_FALSE(keyCodeFromKeysym(0));
    EXPECT_FALSE(keyCodeFromQtKey(Qt::Key_Control));
    EXPECT_FALSE(keyCodeFromQtKey(Qt::Key_unknown));
    EXPECT_FALSE(keysymFromKeyCode(10));
    EXPECT_FALSE(keysymFromKeyCode(500));
    EXPECT_FALSE(qtKeyFromKeyCode(52));
}

TEST(KeyboardModifiers, MapCommandToCtrlControlToSuperOptionToAlt)
{
    struct Case {
        std::uint64_t flag;
        unsigned qt;
        unsigned x11;
        std::uint32_t keysymLeft;
        std::uint32_t keysymRight;
        const char* name;
    };
    const Case cases[] = {
        {shiftFlag, Qt::ShiftModifier, ShiftMask, XK_Shift_L, XK_Shift_R, "Shift"},
        {controlFlag, Qt::MetaModifier, Mod4Mask, XK_Super_L, XK_Super_R, "Super"},
        {optionFlag, Qt::AltModifier, Mod1Mask, XK_Alt_L, XK_Alt_R, "Alt"},
        {commandFlag, Qt::ControlModifier, ControlMask, XK_Control_L, XK_Control_R, "Ctrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modifiersFromQt(c.qt), c.flag);
        EXPECT_EQ(qtModifiersFromFlags(c.flag), c.qt);
        EXPECT_EQ(modifiersFromX11State(c.x11), c.flag);
        EXPECT_EQ(x11StateFromModifiers(c.flag), c.x11);
        EXPECT_EQ(modifierFromKeysym(c.keysymLeft), c.flag);
        EXPECT_EQ(modifierFromKeysym(c.keysymRight), c.flag);
        EXPECT_EQ(modifierName(c.flag), c.name);
    }
}

TEST(KeyboardModifiers, CombineAndDropForeignBits)
{
    EXPECT_EQ(modifiersFromQt(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier), 0x120000u);
    EXPECT_EQ(modifiersFromX11State(ShiftMask | LockMask | Mod2Mask | ControlMask), 0x120000u);
    EXPECT_EQ(x11StateFromModifiers(0x180000 | 0x1), unsigned(Mod1Mask | ControlMask));
    EXPECT_EQ(qtModifiersFromFlags(0xC0000), unsigned(Qt::MetaModifier | Qt::AltModifier));
    EXPECT_EQ(modifierFromKeysym(XK_Meta_L), optionFlag);
    EXPECT_EQ(modifierFromKeysym(XK_a), 0u);
    EXPECT_EQ(modifierName(0x1), "");
}

TEST(KeyboardTable, KeysymsTypeTheirLatinOrUnicodeCharacter)
{
    const std::pair<std::uint32_t, std::optional<char32_t>> cases[] = {
        {XK_3, U'3'},
        {XK_numbersign, U'#'},
        {XK_a, U'a'},
        {XK_eacute, U'\u00e9'},
        {0x10020ac, U'\u20ac'},
        {XK_F12, std::nullopt},
        {XK_KP_3, std::nullopt},
        {XK_Shift_L, std::nullopt},
    };
    for (const auto& [keysym, character] : cases)
        EXPECT_EQ(characterOfKeysym(keysym), character) << std::hex << keysym;
}
