#include "settings/ShortcutRecording.h"

#include "platform/Keyboard.h"
#include "platform/KeyboardLayout.h"
#include "platform/ModifierTap.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace morphlane {
namespace {

using namespace Keyboard;

// The modifier bit a modifier key presses, from its X11 key symbol when the event has one, else from Qt's key;
// 0 for every other key.
std::uint64_t modifierKeyFlag(const QKeyEvent& event)
{
    if (event.nativeVirtualKey() != 0)
        if (const std::uint64_t flag = modifierFromKeysym(event.nativeVirtualKey()))
            return flag;
    switch (event.key()) {
    case Qt::Key_Shift: return shiftFlag;
    case Qt::Key_Control: return commandFlag;
    case Qt::Key_Alt: return optionFlag;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return controlFlag;
    default: return 0;
    }
}

// A key as the shortcut stores it: its code and the characters of its unshifted face, read from the layout's
// first level where the platform knows it (X11 delivers the shifted symbol: Shift with 3 arrives as "#", but the
// key is the 3 key, labelled "3"). Keys the layout leaves unnamed are taken as Qt delivers them.
struct KeyFace {
    std::optional<std::uint16_t> code;
    QString characters;
};

KeyFace unshiftedFace(const QKeyEvent& event)
{
    KeyFace face{Shortcut::keyCodeOf(event), Shortcut::charactersIgnoringModifiers(event)};
    if (event.nativeScanCode() == 0)
        return face;
    const std::optional<std::uint32_t> keysym =
        Platform::instance().keyboardLayout().unshiftedKeysym(event.nativeScanCode(), event.nativeModifiers());
    if (!keysym)
        return face;
    const std::optional<std::uint16_t> code = keyCodeFromKeysym(*keysym);
    const std::optional<char32_t> character = characterOfKeysym(*keysym);
    if (code)
        face.code = code;
    if (character)
        face.characters = QString::fromUcs4(&*character, 1);
    return face;
}

void pauseTrigger(bool paused)
{
    ModifierTap::setPaused(paused);
    if (ModifierTap* trigger = ModifierTap::current())
        trigger->updateHotKey();
}

} // namespace

ShortcutRecording::ShortcutRecording(QWidget* scope, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
{
}

ShortcutRecording::~ShortcutRecording()
{
    stop();
}

QString ShortcutRecording::tapMessage()
{
    return QStringLiteral("Tap at least two keys, like Super+Alt");
}

QString ShortcutRecording::keyNeededMessage()
{
    return QStringLiteral("This desktop needs a key with the modifiers, like Shift+Ctrl+Space");
}

void ShortcutRecording::start(std::function<void(const Shortcut&)> done)
{
    m_done = std::move(done);
    m_message.reset();
    m_peak = 0;
    m_liveKeys.clear();
    m_recording = true;
    pauseTrigger(true);
    if (!m_monitorInstalled) {
        QCoreApplication::instance()->installEventFilter(this);
        m_monitorInstalled = true;
    }
    Q_EMIT changed();
}

void ShortcutRecording::stop()
{
    if (m_monitorInstalled) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_monitorInstalled = false;
    }
    const bool wasRecording = m_recording;
    m_recording = false;
    m_liveKeys.clear();
    // Resuming when nothing was paused by this recorder would cut short another recorder's pause.
    if (wasRecording) {
        pauseTrigger(false);
        Q_EMIT changed();
    }
}

bool ShortcutRecording::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!m_scope)
        return false;
    // Key events reach the window first, then its focus widget; either is this window's.
    QWidget* window = m_scope->window();
    const bool ours = (watched->isWindowType() && watched == window->windowHandle()) ||
                      (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window);
    if (!ours)
        return false;
    handle(*static_cast<QKeyEvent*>(event));
    return true;
}

void ShortcutRecording::handle(const QKeyEvent& event)
{
    if (!m_recording)
        return;
    const std::uint64_t held = modifiersFromQt(static_cast<unsigned>(event.modifiers().toInt())) & modifierMask;
    if (const std::uint64_t flag = modifierKeyFlag(event)) {
        // Whether Qt counts the key itself in the event's modifiers differs between press and release and between
        // platforms: set or clear it by the event.
        modifiersChanged(event.type() == QEvent::KeyPress ? held | flag : held & ~flag);
        return;
    }
    if (event.type() == QEvent::KeyPress)
        keyDown(event, held);
}

void ShortcutRecording::keyDown(const QKeyEvent& event, std::uint64_t flags)
{
    const KeyFace face = unshiftedFace(event);
    const std::optional<std::uint16_t> keyCode = face.code;
    if (keyCode == escapeKeyCode && flags == 0) {
        stop();
        m_message.reset();
        Q_EMIT changed();
        return;
    }
    const std::optional<QString> label = Shortcut::label(keyCode, face.characters);
    if (!label || !keyCode)
        return;
    const Shortcut candidate{flags, keyCode, label};
    if (const auto problem = candidate.problem()) {
        m_message = problem;
        resetAttempt();
        Q_EMIT changed();
        return;
    }
    m_message.reset();
    if (m_done)
        m_done(candidate);
    stop();
}

void ShortcutRecording::modifiersChanged(std::uint64_t flags)
{
    m_liveKeys = Shortcut{flags, std::nullopt, std::nullopt}.keys();
    m_peak |= flags;
    if (flags != 0 || m_peak == 0) {
        Q_EMIT changed();
        return;
    }
    const Shortcut tap{m_peak, std::nullopt, std::nullopt};
    if (m_keyRequired) {
        m_message = keyNeededMessage();
        resetAttempt();
        Q_EMIT changed();
        return;
    }
    if ((m_peak & ~shiftFlag) != 0 && tap.keys().size() >= 2) {
        m_message.reset();
        if (m_done)
            m_done(tap);
        stop();
        return;
    }
    m_message = tapMessage();
    resetAttempt();
    Q_EMIT changed();
}

void ShortcutRecording::resetAttempt()
{
    m_peak = 0;
    m_liveKeys.clear();
}

} // namespace morphlane
