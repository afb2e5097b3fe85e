#include "app/Shortcut.h"

#include "QtPrinters.h"
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <unordered_set>

#include <X11/keysym.h>

using namespace morphlane;

namespace {

constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;

Shortcut keyShortcut(std::uint64_t modifiers, std::uint16_t code, const QString& label)
{
    return Shortcut{modifiers, code, label};
}

Shortcut tap(std::uint64_t modifiers)
{
    return Shortcut{modifiers, std::nullopt, std::nullopt};
}

const QString reservedTail = QStringLiteral(" is already used by the desktop or the file manager");

} // namespace

TEST(Shortcut, KeysUseLinuxNamesInTheFixedOrder)
{
    EXPECT_EQ(tap(shift | command).keys(), QStringList({"Shift", "Ctrl"}));
    EXPECT_EQ(keyShortcut(control | option | shift | command | 0x1, 49, "Space").keys(),
              QStringList({"Super", "Alt", "Shift", "Ctrl", "Space"}));
    EXPECT_EQ(tap(shift | command).text(), "Shift+Ctrl");
    EXPECT_EQ(keyShortcut(option | command, 49, "Space").text(), "Alt+Ctrl+Space");
    EXPECT_TRUE(tap(0x1).keys().isEmpty());
}

TEST(Shortcut, ProblemRules)
{
    const QString tapTwo = QStringLiteral("Tap at least two keys, like Super+Alt");
    const QString addModifier = QStringLiteral("Add Ctrl, Alt or Super to the key");
    struct Case {
        Shortcut shortcut;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {tap(command), tapTwo},
        {tap(shift), tapTwo},
        {tap(control), tapTwo},
        {tap(0), tapTwo},
        {tap(shift | 0x1), tapTwo}, // a foreign bit is no second key
        {tap(shift | command), std::nullopt},
        {tap(control | option), std::nullopt},
        {keyShortcut(shift, 40, "K"), addModifier},
        {keyShortcut(0, 40, "K"), addModifier},
        {keyShortcut(shift | command, 40, "K"), std::nullopt},
        {keyShortcut(command, 8, "C"), "Ctrl+C" + reservedTail},
        {keyShortcut(control | command, 8, "C"), std::nullopt},
        {keyShortcut(command, 49, "Space"), "Ctrl+Space" + reservedTail},
        {keyShortcut(option | command, 49, "Space"), std::nullopt},
        {keyShortcut(control, 49, "Space"), "Super+Space" + reservedTail},
        {keyShortcut(shift | command, 20, "3"), "Shift+Ctrl+3" + reservedTail},
        {keyShortcut(shift | command, 21, "4"), "Shift+Ctrl+4" + reservedTail},
        {keyShortcut(shift | command, 23, "5"), "Shift+Ctrl+5" + reservedTail},
        {keyShortcut(shift | command, 22, "6"), std::nullopt},
        {keyShortcut(command, 48, "⇥"), "Ctrl+⇥" + reservedTail},
        {keyShortcut(command, 36, "↩"), "Ctrl+↩" + reservedTail},
        {keyShortcut(command, 51, "⌫"), "Ctrl+⌫" + reservedTail},
        {keyShortcut(command, 53, "Esc"), "Ctrl+Esc" + reservedTail},
        {keyShortcut(command, 35, "P"), std::nullopt},
        {keyShortcut(option, 8, "C"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut.text().toStdString());
        EXPECT_EQ(c.shortcut.problem(), c.problem);
    }
    for (const QString letter : {"C", "V", "X", "Z", "A", "Q", "W", "S", "N", "O", "F"})
        EXPECT_EQ(keyShortcut(command, 0, letter).problem(), "Ctrl+" + letter + reservedTail);
}

TEST(Shortcut, JsonForm)
{
    EXPECT_EQ(tap(shift | command).toJson(), R"({"modifiers":1179648})");
    const Shortcut withKey = keyShortcut(option | command, 49, "Space");
    const auto decoded = Shortcut::fromJson(withKey.toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, withKey);

    struct Case {
        const char* json;
        std::optional<Shortcut> shortcut;
    };
    const Case cases[] = {
        {R"({"modifiers":1179648})", tap(0x120000)},
        {R"({"keyLabel":"Space","modifiers":1572864,"keyCode":49,"extra":[1]})", keyShortcut(0x180000, 49, "Space")},
        {R"({"modifiers":786432,"keyCode":null,"keyLabel":null})", tap(0xC0000)},
        {R"({"modifiers":1048576.0,"keyCode":8.0,"keyLabel":"C"})", keyShortcut(command, 8, "C")},
        {R"({"keyCode":49,"keyLabel":"Space"})", std::nullopt},
        {R"({"modifiers":"1179648"})", std::nullopt},
        {R"({"modifiers":-1})", std::nullopt},
        {R"({"modifiers":1.5})", std::nullopt},
        {R"({"modifiers":true})", std::nullopt},
        {R"({"modifiers":1179648,"keyCode":"49"})", std::nullopt},
        {R"({"modifiers":1179648,"keyCode":65536})", std::nullopt},
        {R"({"modifiers":1179648,"keyCode":49,"keyLabel":7})", std::nullopt},
        {R"([1179648])", std::nullopt},
        {R"({"modifiers":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Shortcut::fromJson(c.json), c.shortcut);
    }
}

TEST(Shortcut, EncodingModifiersAloneWritesNoKeyMembers)
{
    const QByteArray json = tap(0xC0000).toJson();
    EXPECT_FALSE(json.contains("keyCode"));
    EXPECT_FALSE(json.contains("keyLabel"));
}

TEST(Shortcut, EqualityAndHashCoverEveryField)
{
    const Shortcut a = keyShortcut(command, 40, "K");
    EXPECT_EQ(a, keyShortcut(command, 40, "K"));
    EXPECT_NE(a, keyShortcut(command, 40, "L"));
    EXPECT_NE(a, keyShortcut(command, 41, "K"));
    EXPECT_NE(a, keyShortcut(option, 40, "K"));
    EXPECT_NE(tap(command), (Shortcut{command, std::nullopt, QString("K")}));
    EXPECT_NE(tap(command), (Shortcut{command, std::uint16_t(0), std::nullopt}));
    std::unordered_set<Shortcut> set{a, keyShortcut(command, 40, "K"), tap(command)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Shortcut, PresetsAreTheThreeModifierPairs)
{
    const auto& presets = Shortcut::presets();
    EXPECT_EQ(presets[0], tap(0x120000));
    EXPECT_EQ(presets[1], tap(0x180000));
    EXPECT_EQ(presets[2], tap(0xC0000));
    for (const Shortcut& preset : presets)
        EXPECT_FALSE(preset.problem());
}

TEST(ShortcutLabel, NamedKeysThenTheCharacter)
{
    struct Case {
        std::optional<std::uint16_t> code;
        QString characters;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {49, "", "Space"},
        {49, "x", "Space"},
        {36, "\r", "↩"},
        {48, "\t", "⇥"},
        {51, "\x7f", "⌫"},
        {117, "", "⌦"},
        {53, "\x1b", "Esc"},
        {123, "", "←"},
        {124, "", "→"},
        {126, "", "↑"},
        {125, "", "↓"},
        {115, "", "↖"},
        {119, "", "↘"},
        {116, "", "⇞"},
        {121, "", "⇟"},
        {122, "", "F1"},
        {120, "", "F2"},
        {99, "", "F3"},
        {118, "", "F4"},
        {96, "", "F5"},
        {97, "", "F6"},
        {98, "", "F7"},
        {100, "", "F8"},
        {101, "", "F9"},
        {109, "", "F10"},
        {103, "", "F11"},
        {111, "", "F12"},
        {40, "k", "K"},
        {18, "!", "!"},
        {std::nullopt, "é", "É"},
        {std::nullopt, "ß", std::nullopt}, // upper-cases to two characters
        {std::nullopt, "ab", std::nullopt},
        {std::nullopt, "", std::nullopt},
        {std::nullopt, "\t", std::nullopt},
        {std::nullopt, QString(QChar(0x00a0)), std::nullopt},
        {std::nullopt, "\x01", std::nullopt},
        {std::nullopt, QString(QChar(0x200b)), std::nullopt},
        {std::nullopt, "e\u0301", "E\u0301"}, // one character of two scalars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters.toStdString() + " code " + std::to_string(c.code.value_or(9999)));
        EXPECT_EQ(Shortcut::label(c.code, c.characters), c.label);
    }
}

TEST(ShortcutLabel, FromQtKeyEvents)
{
    // Ctrl+K as X11 delivers it: a control character as text, the key symbol of k.
    const QKeyEvent ctrlK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, 45, XK_k, 0x4, QStringLiteral("\x0b"));
    EXPECT_EQ(Shortcut::label(ctrlK), "K");
    EXPECT_EQ(Shortcut::keyCodeOf(ctrlK), 40);

    const QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, 65, XK_space, 0x8, QStringLiteral(" "));
    EXPECT_EQ(Shortcut::label(space), "Space");
    EXPECT_EQ(Shortcut::keyCodeOf(space), 49);

    // Without native codes (another platform plugin) the Qt key decides.
    const QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(Shortcut::label(f5), "F5");
    EXPECT_EQ(Shortcut::keyCodeOf(f5), 96);

    const QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    EXPECT_EQ(Shortcut::label(home), "↖");

    const QKeyEvent capsLock(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    EXPECT_FALSE(Shortcut::label(capsLock));
    EXPECT_FALSE(Shortcut::keyCodeOf(capsLock));
}
