#pragma once

// Pure layout of the guide window: the footer's places and the look of the step transition. No display needed.

#include <QRectF>
#include <QSizeF>

#include <array>

namespace morphlane::OnboardingGeometry {

/// The guide window's size in logical pixels.
inline constexpr QSizeF windowSize{720, 520};
/// The footer row: 30 from the left and right edges, 26 above the bottom, as high as the primary button.
inline constexpr double footerSideMargin = 30;
inline constexpr double footerBottomMargin = 26;
inline constexpr double primaryHeight = 36;
inline constexpr double primaryPadding = 22;
inline constexpr double backTrailing = 14;

/// The footer row's rectangle in a window of `size`.
QRectF footerRow(QSizeF size = windowSize);

/// The five step dots: capsules 6 high, 6 apart, from the left end of `row`, vertically centred. `wideness[i]` is
/// how far dot i has become the current step's dot (0: 6 wide, 1: 20 wide).
std::array<QRectF, 5> stepDots(const QRectF& row, const std::array<double, 5>& wideness);
/// The opacity of a dot of `wideness`: 0.18 for the others, 0.9 for the current step's.
double stepDotOpacity(double wideness);

/// How a scene looks at transition phase `phase` (0 at rest, −1 and +1 the two far ends): scaled by 1 + 0.14·p
/// about its centre, blurred by 14·|p|, at opacity 1 − |p|.
struct ZoomLook {
    double scale = 1;
    double blur = 0;
    double opacity = 1;
};
ZoomLook zoomThrough(double phase);

/// The phases of the incoming and outgoing scenes at `progress` (0 to 1, a spring may overshoot) of a step change:
/// going forward the new scene shrinks in from +1 and the old one leaves towards −1; going back, the opposite.
struct TransitionPhases {
    double incoming = 0;
    double outgoing = 0;
};
TransitionPhases transitionPhases(double progress, bool forward);

} // namespace morphlane::OnboardingGeometry
