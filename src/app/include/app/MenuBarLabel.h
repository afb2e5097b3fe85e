#pragma once

#include "platform/WindowSystem.h"

#include <QColor>
#include <QImage>

namespace morphlane {

/// The tray icon: a centre dot ringed by six smaller dots, drawn in code in one colour (the tray's own), with an
/// orange "DEV" badge across its bottom in a development build; always square, as tray slots are. GUI thread only.
class MenuBarLabel final {
public:
    /// Side of the icon, in logical pixels.
    static constexpr int iconSide = 18;

    /// The icon alone in `tint`, at device pixel ratio `dpr`.
    static QImage icon(const QColor& tint, qreal dpr);

    /// The label: the icon in `tint`, with the "DEV" badge in a development build; `iconSide` square.
    static QImage image(const QColor& tint, bool developmentBuild, qreal dpr);

    /// The colour to draw the icon in for a tray: the colour the tray asks for, else one that stands out on its
    /// panel (near white on a dark one, near black on a light one), else `fallback`.
    static QColor tintFor(const TrayColors& tray, const QColor& fallback);

    /// The colour the desktop draws its panel's text in.
    static QColor panelTextColor();
};

} // namespace morphlane
