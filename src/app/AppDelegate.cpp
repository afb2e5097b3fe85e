#include "AppDelegate.h"

#include "Updates.h"
#include "Usage.h"

namespace morphlane {

void AppDelegate::start()
{
    Updates::shared();
    Usage::shared().start();
}

} // namespace morphlane
