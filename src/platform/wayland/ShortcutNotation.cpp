#include "wayland/ShortcutNotation.h"

#include "platform/Keyboard.h"

#include <QRegularExpression>
#include <QStringList>

#include <xkbcommon/xkbcommon.h>

#include <array>

namespace morphlane::wayland::ShortcutNotation {
namespace {

using namespace Keyboard;

struct Modifier {
    std::uint64_t flag;
    const char* portal;
    const char* gnome;
    const char* sway;
    const char* swayKey; // the left key of the modifier, for release bindings
};

// In the order the user reads them: Super, Alt, Shift, Ctrl.
constexpr std::array<Modifier, 4> modifiers = {{
    {controlFlag, "LOGO", "<Super>", "Mod4", "Super_L"},
    {optionFlag, "ALT", "<Alt>", "Mod1", "Alt_L"},
    {shiftFlag, "SHIFT", "<Shift>", "Shift", "Shift_L"},
    {commandFlag, "CTRL", "<Control>", "Control", "Control_L"},
}};

// The xkbcommon name of the key symbol of a stored key code ("space", "k", "F5"); empty when unknown.
QString keyName(std::uint16_t keyCode)
{
    const std::optional<std::uint32_t> keysym = keysymFromKeyCode(keyCode);
    if (!keysym)
        return {};
    char name[64] = {};
    if (xkb_keysym_get_name(*keysym, name, sizeof name) <= 0)
        return {};
    return QString::fromLatin1(name);
}

// A key shortcut as its modifiers' names (the `name` member of each), joined by `separator`, then the key's name;
// empty for modifiers alone or an unknown key.
QString keyShortcut(const TriggerShortcut& shortcut, const char* Modifier::*name, const QString& separator)
{
    if (!shortcut.keyCode)
        return {};
    const QString key = keyName(*shortcut.keyCode);
    if (key.isEmpty())
        return {};
    QStringList parts;
    for (const Modifier& m : modifiers)
        if (shortcut.modifiers & m.flag)
            parts << QString::fromLatin1(m.*name);
    parts << key;
    return parts.join(separator);
}

} // namespace

QString portalTrigger(const TriggerShortcut& shortcut)
{
    return keyShortcut(shortcut, &Modifier::portal, QStringLiteral("+"));
}

QString gnomeAccelerator(const TriggerShortcut& shortcut)
{
    return keyShortcut(shortcut, &Modifier::gnome, QString());
}

QString textOfGnomeAccelerator(const QString& accelerator)
{
    static const QRegularExpression pattern(QStringLiteral("^((?:<[A-Za-z0-9_]+>)*)([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch match = pattern.match(accelerator.trimmed());
    if (!match.hasMatch())
        return {};
    const QString held = match.captured(1).toLower();
    std::uint64_t flags = 0;
    // GNOME writes Ctrl as <Control> or <Primary>, Super as <Super> (older files: <Mod4>), Alt as <Alt> or <Mod1>.
    const std::array<std::pair<const char*, std::uint64_t>, 8> names = {{
        {"<control>", commandFlag},
        {"<primary>", commandFlag},
        {"<ctrl>", commandFlag},
        {"<shift>", shiftFlag},
        {"<alt>", optionFlag},
        {"<mod1>", optionFlag},
        {"<super>", controlFlag},
        {"<mod4>", controlFlag},
    }};
    for (const auto& [name, flag] : names)
        if (held.contains(QLatin1String(name)))
            flags |= flag;
    QStringList parts;
    for (const Modifier& m : modifiers)
        if (flags & m.flag) {
            const std::string_view name = modifierName(m.flag);
            parts << QString::fromLatin1(name.data(), qsizetype(name.size()));
        }
    QString key = match.captured(2);
    if (key.size() == 1)
        key = key.toUpper();
    else if (key == QLatin1String("space"))
        key = QStringLiteral("Space");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QString swayBinding(const TriggerShortcut& shortcut, const QString& command)
{
    if (shortcut.keyCode) {
        const QString keys = keyShortcut(shortcut, &Modifier::sway, QStringLiteral("+"));
        return keys.isEmpty() ? QString() : QStringLiteral("bindsym ") + keys + QStringLiteral(" exec ") + command;
    }
    // The released key: Ctrl first, then Alt, Super, Shift.
    const std::array<std::uint64_t, 4> releaseOrder = {commandFlag, optionFlag, controlFlag, shiftFlag};
    std::uint64_t released = 0;
    for (std::uint64_t flag : releaseOrder)
        if (shortcut.modifiers & flag) {
            released = flag;
            break;
        }
    if (released == 0)
        return {};
    QStringList parts;
    const char* releasedKey = nullptr;
    for (const Modifier& m : modifiers) {
        if (m.flag == released)
            releasedKey = m.swayKey;
        else if (shortcut.modifiers & m.flag)
            parts << QString::fromLatin1(m.sway);
    }
    parts << QString::fromLatin1(releasedKey);
    return QStringLiteral("bindsym --release ") + parts.join(QLatin1Char('+')) + QStringLiteral(" exec ") + command;
}

} // namespace morphlane::wayland::ShortcutNotation
