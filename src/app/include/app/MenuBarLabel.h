#pragma once

#include <QColor>
#include <QImage>

namespace morphlane {

/// The tray icon: a centre dot ringed by six smaller dots, drawn in code in one colour (the desktop's panel
/// text colour), followed by "DEV" in a development build. GUI thread only.
class MenuBarLabel final {
public:
    /// Side of the icon, in logical pixels.
    static constexpr int iconSide = 18;

    /// The icon alone in `tint`, at device pixel ratio `dpr`.
    static QImage icon(const QColor& tint, qreal dpr);

    /// The label: the icon, and in a development build "DEV" after it, in `tint`.
    static QImage image(const QColor& tint, bool developmentBuild, qreal dpr);

    /// The colour the desktop draws its panel's text in.
    static QColor panelTextColor();
};

} // namespace morphlane
