#include "desktop/CanberraSounds.h"

#include <canberra.h>

#include <string>

namespace morphlane {

void CanberraSounds::ContextFree::operator()(ca_context* context) const
{
    ca_context_destroy(context);
}

CanberraSounds::CanberraSounds()
{
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS)
        return;
    m_context.reset(context);
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Morphlane", CA_PROP_APPLICATION_ID,
                            "org.morphlane.Morphlane", nullptr);
}

CanberraSounds::~CanberraSounds() = default;

void CanberraSounds::play(SystemSound sound)
{
    if (!m_context)
        return;
    const std::string event(soundEventName(sound));
    // Best effort: no sound device, no theme or no such event simply plays nothing.
    ca_context_play(m_context.get(), 0, CA_PROP_EVENT_ID, event.c_str(), nullptr);
}

} // namespace morphlane
