#include "OnboardingKeyFilter.h"

#include "app/Shortcut.h"
#include "platform/Keyboard.h"

#include <QKeyEvent>

namespace morphlane {
namespace {

constexpr std::uint64_t capsLockFlag = 0x10000;

// The stored modifier bit a modifier key presses; 0 for other keys and Caps Lock.
std::uint64_t modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Keyboard::shiftFlag;
    case Qt::Key_Control: return Keyboard::commandFlag;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return Keyboard::optionFlag;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return Keyboard::controlFlag;
    default: return 0;
    }
}

} // namespace

OnboardingKeyEvent onboardingKeyEvent(const QKeyEvent& event, bool& capsLock)
{
    const bool down = event.type() == QEvent::KeyPress;
    std::uint64_t modifiers = Keyboard::modifiersFromQt(unsigned(event.modifiers()));
    OnboardingKeyEvent result;
    if (event.key() == Qt::Key_CapsLock) {
        if (down && !event.isAutoRepeat())
            capsLock = !capsLock;
        result.type = OnboardingKeyEvent::Type::flagsChanged;
    } else if (const std::uint64_t own = modifierOfKey(event.key())) {
        modifiers = down ? modifiers | own : modifiers & ~own;
        result.type = OnboardingKeyEvent::Type::flagsChanged;
    } else {
        result.type = down ? OnboardingKeyEvent::Type::keyDown : OnboardingKeyEvent::Type::keyUp;
        result.keyCode = Shortcut::keyCodeOf(event);
    }
    result.modifiers = modifiers | (capsLock ? capsLockFlag : 0);
    return result;
}

OnboardingKeyFilter::OnboardingKeyFilter(OnboardingModel& model, QObject* parent)
    : QObject(parent)
    , m_model(&model)
{
}

bool OnboardingKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (m_model && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        m_model->handle(onboardingKeyEvent(*static_cast<QKeyEvent*>(event), m_capsLock));
    return QObject::eventFilter(watched, event);
}

} // namespace morphlane
