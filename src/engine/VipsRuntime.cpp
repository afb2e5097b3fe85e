#include "VipsRuntime.h"

#include <mutex>
#include <vips/vips8>

namespace morphlane {

void ensureVips()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = VIPS_INIT("morphlane") == 0; });
    if (!started)
        throw vips::VError(vips_error_buffer());
}

} // namespace morphlane
