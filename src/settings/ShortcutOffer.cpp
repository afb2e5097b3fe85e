#include "ShortcutOffer.h"

#include "platform/Keyboard.h"
#include "settings/ShortcutRecording.h"

namespace morphlane::ShortcutOffer {

const std::array<Shortcut, 3>& presets(bool keysOnly)
{
    static const std::array<Shortcut, 3> withSpace = [] {
        std::array<Shortcut, 3> list = Shortcut::presets();
        for (Shortcut& preset : list) {
            preset.keyCode = Keyboard::spaceKeyCode;
            preset.keyLabel = QStringLiteral("Space");
        }
        return list;
    }();
    return keysOnly ? withSpace : Shortcut::presets();
}

Note note(TriggerBinding::Mechanism mechanism, const Shortcut& stored, const QString& bound, const QString& line)
{
    using Mechanism = TriggerBinding::Mechanism;
    const QString needsKey = ShortcutRecording::keyNeededMessage() + QLatin1Char('.');
    switch (mechanism) {
    case Mechanism::application: return {};
    case Mechanism::portal:
        if (!stored.keyCode)
            return {needsKey, {}, {}};
        if (bound.isEmpty())
            return {QStringLiteral("The desktop binds this shortcut and may ask you to confirm it."), {}, {}};
        return {QStringLiteral("The desktop bound ") + bound + QLatin1Char('.'), {}, {}};
    case Mechanism::desktopKeybinding:
        if (!stored.keyCode)
            return {needsKey, {}, {}};
        if (bound == stored.text())
            return {QStringLiteral("In the desktop's keyboard shortcuts: ") + bound + QLatin1Char('.'), {}, {}};
        return {QStringLiteral("The desktop runs this shortcut from its keyboard settings.") +
                    (bound.isEmpty() ? QString() : QStringLiteral(" Set there now: ") + bound + QLatin1Char('.')),
                {},
                QStringLiteral("Add to the desktop's shortcuts")};
    case Mechanism::compositorConfig:
        return {QStringLiteral("Add this line to the compositor's configuration (sway: ~/.config/sway/config), "
                               "then reload it:"),
                line, QStringLiteral("Copy line")};
    case Mechanism::none: return {QStringLiteral("This desktop lets no application bind a global shortcut."), {}, {}};
    }
    return {};
}

} // namespace morphlane::ShortcutOffer
