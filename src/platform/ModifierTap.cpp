#include "platform/ModifierTap.h"

#include "platform/ActiveApplication.h"
#include "platform/GlobalInput.h"
#include "platform/LatencyTrace.h"
#include "platform/Platform.h"
#include "platform/TriggerBinding.h"

#include <QPointer>
#include <QTimer>

namespace morphlane {

namespace {

QPointer<ModifierTap>& currentTrigger()
{
    static QPointer<ModifierTap> trigger;
    return trigger;
}

bool pausedFlag = false;

} // namespace

ModifierTap::ModifierTap(std::function<void()> action, std::function<TriggerShortcut()> readShortcut, QObject* parent)
    : ModifierTap(std::move(action), std::move(readShortcut), Platform::instance().globalInput(),
                  Platform::instance().activeApplication(), parent)
{
    followBinding(Platform::instance().triggerBinding());
}

ModifierTap::ModifierTap(std::function<void()> action, std::function<TriggerShortcut()> readShortcut,
                         GlobalInput& input, ActiveApplication& activeApplication, QObject* parent)
    : QObject(parent)
    , m_action(std::move(action))
    , m_readShortcut(std::move(readShortcut))
    , m_input(input)
    , m_activeApplication(activeApplication)
{
    currentTrigger() = this;
    install();
    QPointer<ModifierTap> self(this);
    m_activeApplication.addActivationObserver([self] {
        if (self)
            self->updateHotKey();
    });
    updateHotKey();
}

ModifierTap::~ModifierTap()
{
    // The input facilities outlive triggers; a trigger made later owns their handlers by now.
    if (currentTrigger() == this || currentTrigger().isNull()) {
        m_input.stopMonitor();
        m_input.unregisterHotKey();
    }
}

ModifierTap* ModifierTap::current()
{
    return currentTrigger().data();
}

bool ModifierTap::paused()
{
    return pausedFlag;
}

void ModifierTap::setPaused(bool paused)
{
    pausedFlag = paused;
}

void ModifierTap::install()
{
    m_input.stopMonitor();
    QPointer<ModifierTap> self(this);
    m_monitorInstalled = m_input.startMonitor([self](const InputEvent& event) {
        if (self)
            self->handle(event);
    });
}

void ModifierTap::handle(const InputEvent& event)
{
    const TriggerShortcut shortcut = m_readShortcut();
    // The time the user pressed the keys, not when the event was read: a busy event loop must not turn a
    // long press into a tap.
    const auto when = event.time == TapDetector::Clock::time_point{} ? TapDetector::Clock::now() : event.time;
    const bool tapped = m_detector.handle(event, shortcut.modifiers, shortcut.keyCode.has_value(), pausedFlag, when);
    if (tapped)
        LatencyTrace::mark("tap seen");
    // The desktop is asked last, and only for a tap that would fire: its answer gates it.
    if (tapped && m_activeApplication.isFileManagerFrontmost() && m_input.confirmNothingHeld())
        fire();
}

void ModifierTap::updateHotKey()
{
    m_input.unregisterHotKey();
    const TriggerShortcut shortcut = m_readShortcut();
    if (!shortcut.keyCode || pausedFlag)
        return;
    if (!m_activeApplication.isFileManagerFrontmost())
        return;
    m_input.registerHotKey(shortcut.modifiers, *shortcut.keyCode, [] {
        // There is only one hot key; the trigger that answers is the current one.
        QTimer::singleShot(0, [] {
            ModifierTap* trigger = ModifierTap::current();
            if (trigger && !pausedFlag && trigger->m_activeApplication.isFileManagerFrontmost())
                trigger->m_action();
        });
    });
}

void ModifierTap::shortcutChanged()
{
    QTimer::singleShot(0, this, &ModifierTap::updateHotKey);
    if (m_binding)
        m_binding->setShortcut(m_readShortcut());
}

void ModifierTap::followBinding(TriggerBinding& binding)
{
    m_binding = &binding;
    connect(&binding, &TriggerBinding::activated, this, &ModifierTap::requestFromDesktop);
    binding.setShortcut(m_readShortcut());
}

void ModifierTap::requestFromDesktop()
{
    // Where the desktop cannot tell which window is in front, the action still runs: reading the selection
    // then says why it cannot be done, rather than the binding doing nothing.
    if (!pausedFlag && (!m_activeApplication.knowsFrontmost() || m_activeApplication.isFileManagerFrontmost()))
        fire();
}

void ModifierTap::fire()
{
    // The action may wait for the file manager in a local event loop: run it on the next turn of the
    // event loop, outside the reading of the input events.
    QTimer::singleShot(0, this, [this] {
        LatencyTrace::mark("tap action runs");
        m_action();
    });
}

} // namespace morphlane
