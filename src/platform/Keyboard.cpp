#include "platform/Keyboard.h"

#include <Qt>

// X11 last: its macros (None, Bool, …) would clash with Qt's names.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <span>

namespace morphlane::Keyboard {
namespace {

struct Key {
    std::uint16_t code;
    std::uint32_t keysym;
    int qtKey;
};

// One row per physical key of the US layout, with its unshifted key symbol. Printable keys: the key symbol
// is the Latin-1 code of the character, the Qt key its upper-case code.
constexpr std::array keys = {
    Key{0, XK_a, Qt::Key_A},
    Key{1, XK_s, Qt::Key_S},
    Key{2, XK_d, Qt::Key_D},
    Key{3, XK_f, Qt::Key_F},
    Key{4, XK_h, Qt::Key_H},
    Key{5, XK_g, Qt::Key_G},
    Key{6, XK_z, Qt::Key_Z},
    Key{7, XK_x, Qt::Key_X},
    Key{8, XK_c, Qt::Key_C},
    Key{9, XK_v, Qt::Key_V},
    Key{11, XK_b, Qt::Key_B},
    Key{12, XK_q, Qt::Key_Q},
    Key{13, XK_w, Qt::Key_W},
    Key{14, XK_e, Qt::Key_E},
    Key{15, XK_r, Qt::Key_R},
    Key{16, XK_y, Qt::Key_Y},
    Key{17, XK_t, Qt::Key_T},
    Key{18, XK_1, Qt::Key_1},
    Key{19, XK_2, Qt::Key_2},
    Key{20, XK_3, Qt::Key_3},
    Key{21, XK_4, Qt::Key_4},
    Key{22, XK_6, Qt::Key_6},
    Key{23, XK_5, Qt::Key_5},
    Key{24, XK_equal, Qt::Key_Equal},
    Key{25, XK_9, Qt::Key_9},
    Key{26, XK_7, Qt::Key_7},
    Key{27, XK_minus, Qt::Key_Minus},
    Key{28, XK_8, Qt::Key_8},
    Key{29, XK_0, Qt::Key_0},
    Key{30, XK_bracketright, Qt::Key_BracketRight},
    Key{31, XK_o, Qt::Key_O},
    Key{32, XK_u, Qt::Key_U},
    Key{33, XK_bracketleft, Qt::Key_BracketLeft},
    Key{34, XK_i, Qt::Key_I},
    Key{35, XK_p, Qt::Key_P},
    Key{36, XK_Return, Qt::Key_Return},
    Key{37, XK_l, Qt::Key_L},
    Key{38, XK_j, Qt::Key_J},
    Key{39, XK_apostrophe, Qt::Key_Apostrophe},
    Key{40, XK_k, Qt::Key_K},
    Key{41, XK_semicolon, Qt::Key_Semicolon},
    Key{42, XK_backslash, Qt::Key_Backslash},
    Key{43, XK_comma, Qt::Key_Comma},
    Key{44, XK_slash, Qt::Key_Slash},
    Key{45, XK_n, Qt::Key_N},
    Key{46, XK_m, Qt::Key_M},
    Key{47, XK_period, Qt::Key_Period},
    Key{48, XK_Tab, Qt::Key_Tab},
    Key{49, XK_space, Qt::Key_Space},
    Key{50, XK_grave, Qt::Key_QuoteLeft},
    Key{51, XK_BackSpace, Qt::Key_Backspace},
    Key{53, XK_Escape, Qt::Key_Escape},
    Key{72, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp},
    Key{73, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown},
    Key{74, XF86XK_AudioMute, Qt::Key_VolumeMute},
    Key{76, XK_KP_Enter, Qt::Key_Enter},
    Key{96, XK_F5, Qt::Key_F5},
    Key{97, XK_F6, Qt::Key_F6},
    Key{98, XK_F7, Qt::Key_F7},
    Key{99, XK_F3, Qt::Key_F3},
    Key{100, XK_F8, Qt::Key_F8},
    Key{101, XK_F9, Qt::Key_F9},
    Key{103, XK_F11, Qt::Key_F11},
    Key{105, XK_F13, Qt::Key_F13},
    Key{106, XK_F16, Qt::Key_F16},
    Key{107, XK_F14, Qt::Key_F14},
    Key{109, XK_F10, Qt::Key_F10},
    Key{111, XK_F12, Qt::Key_F12},
    Key{113, XK_F15, Qt::Key_F15},
    Key{64, XK_F17, Qt::Key_F17},
    Key{79, XK_F18, Qt::Key_F18},
    Key{80, XK_F19, Qt::Key_F19},
    Key{90, XK_F20, Qt::Key_F20},
    // The Help key sits where PC keyboards have Insert.
    Key{114, XK_Insert, Qt::Key_Insert},
    Key{115, XK_Home, Qt::Key_Home},
    Key{116, XK_Page_Up, Qt::Key_PageUp},
    Key{117, XK_Delete, Qt::Key_Delete},
    Key{118, XK_F4, Qt::Key_F4},
    Key{119, XK_End, Qt::Key_End},
    Key{120, XK_F2, Qt::Key_F2},
    Key{121, XK_Page_Down, Qt::Key_PageDown},
    Key{122, XK_F1, Qt::Key_F1},
    Key{123, XK_Left, Qt::Key_Left},
    Key{124, XK_Right, Qt::Key_Right},
    Key{125, XK_Down, Qt::Key_Down},
    Key{126, XK_Up, Qt::Key_Up},
    // Keypad. Qt reports these as the main row's keys plus a keypad modifier, so the lookup by Qt key finds
    // the main row's rows above first; the lookup by key symbol tells them apart.
    Key{65, XK_KP_Decimal, Qt::Key_Period},
    Key{67, XK_KP_Multiply, Qt::Key_Asterisk},
    Key{69, XK_KP_Add, Qt::Key_Plus},
    Key{75, XK_KP_Divide, Qt::Key_Slash},
    Key{78, XK_KP_Subtract, Qt::Key_Minus},
    Key{81, XK_KP_Equal, Qt::Key_Equal},
    Key{82, XK_KP_0, Qt::Key_0},
    Key{83, XK_KP_1, Qt::Key_1},
    Key{84, XK_KP_2, Qt::Key_2},
    Key{85, XK_KP_3, Qt::Key_3},
    Key{86, XK_KP_4, Qt::Key_4},
    Key{87, XK_KP_5, Qt::Key_5},
    Key{88, XK_KP_6, Qt::Key_6},
    Key{89, XK_KP_7, Qt::Key_7},
    Key{91, XK_KP_8, Qt::Key_8},
    Key{92, XK_KP_9, Qt::Key_9},
};

// What Shift makes of a key on the US layout: these symbols and Qt keys stand for the key's own code.
constexpr std::array shiftedKeys = {
    Key{18, XK_exclam, Qt::Key_Exclam},
    Key{19, XK_at, Qt::Key_At},
    Key{20, XK_numbersign, Qt::Key_NumberSign},
    Key{21, XK_dollar, Qt::Key_Dollar},
    Key{22, XK_asciicircum, Qt::Key_AsciiCircum},
    Key{23, XK_percent, Qt::Key_Percent},
    Key{24, XK_plus, Qt::Key_Plus},
    Key{25, XK_parenleft, Qt::Key_ParenLeft},
    Key{26, XK_ampersand, Qt::Key_Ampersand},
    Key{27, XK_underscore, Qt::Key_Underscore},
    Key{28, XK_asterisk, Qt::Key_Asterisk},
    Key{29, XK_parenright, Qt::Key_ParenRight},
    Key{30, XK_braceright, Qt::Key_BraceRight},
    Key{33, XK_braceleft, Qt::Key_BraceLeft},
    Key{39, XK_quotedbl, Qt::Key_QuoteDbl},
    Key{41, XK_colon, Qt::Key_Colon},
    Key{42, XK_bar, Qt::Key_Bar},
    Key{43, XK_less, Qt::Key_Less},
    Key{44, XK_question, Qt::Key_Question},
    Key{47, XK_greater, Qt::Key_Greater},
    Key{48, XK_ISO_Left_Tab, Qt::Key_Backtab},
    Key{50, XK_asciitilde, Qt::Key_AsciiTilde},
};

struct ModifierBit {
    std::uint64_t flag;
    std::uint64_t qt;
    std::uint64_t x11;
    std::string_view name;
};

constexpr std::array modifierBits = {
    ModifierBit{shiftFlag, Qt::ShiftModifier, ShiftMask, "Shift"},
    ModifierBit{controlFlag, Qt::MetaModifier, Mod4Mask, "Super"},
    ModifierBit{optionFlag, Qt::AltModifier, Mod1Mask, "Alt"},
    ModifierBit{commandFlag, Qt::ControlModifier, ControlMask, "Ctrl"},
};

template <typename Match> std::optional<std::uint16_t> findCode(Match match)
{
    for (std::span<const Key> table : {std::span<const Key>(keys), std::span<const Key>(shiftedKeys)})
        for (const Key& key : table)
            if (match(key))
                return key.code;
    return std::nullopt;
}

// Carries each set bit of one modifier encoding over to another.
std::uint64_t translate(std::uint64_t value, std::uint64_t ModifierBit::*from, std::uint64_t ModifierBit::*to)
{
    std::uint64_t result = 0;
    for (const ModifierBit& bit : modifierBits)
        if (value & bit.*from)
            result |= bit.*to;
    return result;
}

const Key* findKey(std::uint16_t code)
{
    for (const Key& key : keys)
        if (key.code == code)
            return &key;
    return nullptr;
}

} // namespace

std::optional<std::uint16_t> keyCodeFromKeysym(std::uint32_t keysym)
{
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    return findCode([keysym](const Key& key) { return key.keysym == keysym; });
}

std::optional<char32_t> characterOfKeysym(std::uint32_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<char32_t>(keysym);
    if (keysym >= 0x1000100 && keysym <= 0x110ffff)
        return static_cast<char32_t>(keysym - 0x1000000);
    return std::nullopt;
}

std::optional<std::uint32_t> keysymFromKeyCode(std::uint16_t keyCode)
{
    if (const Key* key = findKey(keyCode))
        return key->keysym;
    return std::nullopt;
}

std::optional<std::uint16_t> keyCodeFromQtKey(int qtKey)
{
    return findCode([qtKey](const Key& key) { return key.qtKey == qtKey; });
}

std::optional<int> qtKeyFromKeyCode(std::uint16_t keyCode)
{
    if (const Key* key = findKey(keyCode))
        return key->qtKey;
    return std::nullopt;
}

std::uint64_t modifiersFromQt(unsigned qtModifiers)
{
    return translate(qtModifiers, &ModifierBit::qt, &ModifierBit::flag);
}

unsigned qtModifiersFromFlags(std::uint64_t modifiers)
{
    return static_cast<unsigned>(translate(modifiers, &ModifierBit::flag, &ModifierBit::qt));
}

std::uint64_t modifiersFromX11State(unsigned state)
{
    return translate(state, &ModifierBit::x11, &ModifierBit::flag);
}

unsigned x11StateFromModifiers(std::uint64_t modifiers)
{
    return static_cast<unsigned>(translate(modifiers, &ModifierBit::flag, &ModifierBit::x11));
}

std::uint64_t modifierFromKeysym(std::uint32_t keysym)
{
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R: return shiftFlag;
    case XK_Control_L:
    case XK_Control_R: return commandFlag;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return optionFlag;
    case XK_Super_L:
    case XK_Super_R: return controlFlag;
    default: return 0;
    }
}

std::string_view modifierName(std::uint64_t flag)
{
    for (const ModifierBit& bit : modifierBits)
        if (bit.flag == flag)
            return bit.name;
    return {};
}

} // namespace morphlane::Keyboard
