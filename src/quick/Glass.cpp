#include "Glass.h"

#include "QuickLook.h"
#include "ui/VisualEffectBackground.h"

#include <QPainter>

namespace morphlane::Glass {

void paint(QPainter& painter, const QPainterPath& shape, bool composited)
{
    // The glass looks the same whether or not the panel is the active window.
    VisualEffectBackground::paint(painter, shape, Material::hudWindow, composited, true);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, QuickLook::black(0.3));
    painter.restore();
}

} // namespace morphlane::Glass
