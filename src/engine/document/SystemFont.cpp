#include "document/SystemFont.h"

#include <QFontDatabase>

#include <mutex>

namespace morphlane {

namespace {

// The platform theme answers these from fonts it reads on first use, without a lock of its own; conversions on
// several worker threads ask at the same time.
QFont themeFont(QFontDatabase::SystemFont type)
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    return QFontDatabase::systemFont(type);
}

} // namespace

QFont systemFont(int pixelSize)
{
    QFont font = themeFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

QFont fixedSystemFont(int pixelSize)
{
    QFont font = themeFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace morphlane
