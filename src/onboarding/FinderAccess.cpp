#include "onboarding/FinderAccess.h"

#include "platform/Platform.h"

namespace morphlane::FinderAccess {

State check(bool)
{
    return Platform::instance().canReadFileManagerSelection() ? State::granted : State::denied;
}

} // namespace morphlane::FinderAccess
