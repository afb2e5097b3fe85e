#include "image/VipsRuntime.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vips/vips8>

namespace morphlane {
namespace {

// Worker threads per image pipeline. The pipelines here are paced by codecs that run on one thread (JPEG,
// PNG, HEIF); past four workers each added thread only adds its own tile buffers (about 5 MiB each for a
// 6000 × 4000 photo) and no speed. VIPS_CONCURRENCY, when set, still decides.
constexpr int maxWorkers = 4;

} // namespace

void ensureVips()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = VIPS_INIT("morphlane") == 0;
        if (started && !std::getenv("VIPS_CONCURRENCY"))
            vips_concurrency_set(std::min(maxWorkers, vips_concurrency_get()));
    });
    if (!started)
        throw vips::VError(vips_error_buffer());
}

} // namespace morphlane
