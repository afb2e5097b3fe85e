#include "platform/TapDetector.h"

namespace morphlane {

bool TapDetector::handle(const InputEvent& event, std::uint64_t shortcutModifiers, bool keyShortcut, bool paused,
                         Clock::time_point now)
{
    if (event.type != InputEvent::Type::modifiersChanged || keyShortcut || paused) {
        m_armedAt.reset();
        return false;
    }
    const std::uint64_t flags = event.modifiers & modifierMask;
    if (flags == shortcutModifiers) {
        // A repeated equal event re-arms with the new time.
        m_armedAt = now;
        return false;
    }
    if (flags == 0) {
        if (m_armedAt && now - *m_armedAt < tapWindow) {
            m_armedAt.reset();
            return true;
        }
        // Not armed, or held too long: the stale arm stays until the next arm or disarm.
        return false;
    }
    if ((flags & ~shortcutModifiers) != 0)
        m_armedAt.reset();
    // Only modifiers of the shortcut held (a partial press or release): the arm stays.
    return false;
}

} // namespace morphlane
