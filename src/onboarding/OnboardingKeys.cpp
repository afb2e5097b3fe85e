// The guide's key handling and the pretend practice run.
#include "onboarding/OnboardingModel.h"

#include "platform/Keyboard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace morphlane {
namespace {

// Any modifier going down (shift, control, option, command, help and the bits above), but not caps lock, the
// numeric pad or the function key.
constexpr std::uint64_t advancingModifiers = 0xFF5E0000;

// The keycaps of `shortcut` held after `event`.
QSet<QString> heldKeysOf(const Shortcut& shortcut, const OnboardingKeyEvent& event)
{
    QSet<QString> held;
    for (const std::uint64_t flag :
         {Keyboard::shiftFlag, Keyboard::commandFlag, Keyboard::optionFlag, Keyboard::controlFlag}) {
        if ((shortcut.modifiers & flag) && (event.modifiers & flag))
            held.insert(QString::fromLatin1(Keyboard::modifierName(flag).data(),
                                            qsizetype(Keyboard::modifierName(flag).size())));
    }
    if (shortcut.keyCode && shortcut.keyLabel && event.type == OnboardingKeyEvent::Type::keyDown &&
        event.keyCode == shortcut.keyCode)
        held.insert(*shortcut.keyLabel);
    return held;
}

} // namespace

void OnboardingModel::handle(const OnboardingKeyEvent& event)
{
    using Type = OnboardingKeyEvent::Type;
    const std::uint64_t flags = event.modifiers;
    if (m_step == Step::hello && m_helloReady &&
        (event.type == Type::keyDown || (event.type == Type::flagsChanged && (flags & advancingModifiers)))) {
        ++m_advanceRequest;
        Q_EMIT advanceRequestChanged(m_advanceRequest);
        return;
    }

    const Shortcut shortcut = this->shortcut();
    const QSet<QString> held = heldKeysOf(shortcut, event);
    if (held != m_heldKeys) {
        m_heldKeys = held;
        Q_EMIT heldKeysChanged(m_heldKeys);
    }

    const std::uint64_t m = flags & Keyboard::modifierMask;
    const bool practiceCanOpen = m_step == Step::tryIt && m_practice == Practice::waiting;
    if (!shortcut.keyCode) {
        // A tap of the modifiers alone: all of them down, nothing else, then all released within the window.
        if (event.type != Type::flagsChanged) {
            m_armedAt.reset();
        } else if (m == shortcut.modifiers) {
            m_armedAt = now();
        } else if (m != 0) {
            if (m & ~shortcut.modifiers)
                m_armedAt.reset();
        } else if (m_armedAt && now() - *m_armedAt < tapWindow) {
            m_armedAt.reset();
            if (practiceCanOpen)
                openPractice();
        }
        return;
    }
    if (event.type == Type::keyDown && event.keyCode == shortcut.keyCode && m == shortcut.modifiers && practiceCanOpen)
        openPractice();
}

void OnboardingModel::openPractice()
{
    if (m_practice != Practice::waiting)
        return;
    play(SystemSound::pop);
    setPractice(Practice::open);
}

void OnboardingModel::runPractice()
{
    if (m_practice != Practice::open)
        return;
    setPractice(Practice::working);
    // The sound is heard even when the guide closed meanwhile; the state is set while the model exists.
    QPointer<OnboardingModel> model(this);
    auto playSound = m_environment.play;
    QTimer::singleShot(practiceRunTime, qApp, [model, playSound] {
        playSound(SystemSound::glass);
        if (model)
            model->setPractice(Practice::done);
    });
}

} // namespace morphlane
