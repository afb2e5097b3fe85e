#pragma once

class QRegion;
class QWindow;

namespace morphlane {

/// What the window system offers translucent windows. GUI thread only.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    /// Whether a compositing manager runs, so that the transparent parts of an ARGB window show what lies behind.
    virtual bool hasCompositor() = 0;
    /// Asks the compositor to blur what lies behind `window` (the whole window), or stops asking; compositors
    /// that do not know the request ignore it.
    virtual void setBlurBehind(QWindow* window, bool enable) = 0;
    /// Shows only the part of `window` inside `region` (window coordinates, logical pixels); an empty region shows
    /// the whole window again.
    virtual void setShapeMask(QWindow* window, const QRegion& region) = 0;
};

} // namespace morphlane
