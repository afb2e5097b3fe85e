#include "ui/PictureCaches.h"

#include <QPixmapCache>

#include <vector>

namespace morphlane::PictureCaches {
namespace {

std::vector<void (*)()>& releases()
{
    static std::vector<void (*)()> list;
    return list;
}

} // namespace

bool add(void (*release)())
{
    releases().push_back(release);
    return true;
}

void releaseAll()
{
    for (void (*release)() : releases())
        release();
    QPixmapCache::clear();
}

} // namespace morphlane::PictureCaches
