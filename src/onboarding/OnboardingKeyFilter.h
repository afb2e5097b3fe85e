#pragma once

#include "onboarding/OnboardingModel.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace morphlane {

/// The guide's reading of a key event Qt delivers: a modifier key (Shift, Ctrl, Alt, Super, Caps Lock) gives a
/// change of the held modifiers, with the key's own bit set when it goes down and cleared when it comes up, so
/// the result does not depend on whether the platform reports the state before or after the event; any other
/// key gives a key-down or key-up with its stored key code. `capsLock` is kept by the caller between events.
OnboardingKeyEvent onboardingKeyEvent(const QKeyEvent& event, bool& capsLock);

/// Feeds every key event of the guide's window to the model; never consumes one. Installed on the window's
/// `QWindow`, which sees each key event once before any widget does. GUI thread only.
class OnboardingKeyFilter final : public QObject {
public:
    explicit OnboardingKeyFilter(OnboardingModel& model, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<OnboardingModel> m_model;
    bool m_capsLock = false;
};

} // namespace morphlane
