#include "app/AppDelegate.h"

#include "app/Updates.h"
#include "app/Usage.h"

namespace morphlane {

void AppDelegate::start()
{
    Updates::shared();
    Usage::shared().start();
}

} // namespace morphlane
