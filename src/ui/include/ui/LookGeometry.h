#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <utility>

namespace morphlane {

/// The behind-window materials the windows use (the values are the designed material numbers).
enum class Material {
    /// The quick panel's glass: stays the same whether or not its window is active.
    hudWindow = 13,
    /// A window's own backdrop: dims while the window is inactive.
    underWindowBackground = 21,
};

/// Pure geometry and colour rules of the shared look, in logical pixels. No display is needed.
namespace look {

// LogoMark: a rounded tile, a rim, six brand dots around a white centre dot.

/// Corner radius of the mark's tile.
inline qreal logoCornerRadius(qreal size)
{
    return 0.225 * size;
}
/// Width of the rim; never thinner than 1.
qreal logoRimWidth(qreal size);
/// Diameter of one of the six dots.
inline qreal logoDotDiameter(qreal size)
{
    return 0.12 * size;
}
/// Diameter of the white centre dot.
inline qreal logoCentreDiameter(qreal size)
{
    return 0.24 * size;
}
/// Centre of dot `index` (0 … 5) relative to the mark's centre, y growing downwards: dot 0 at the top, the
/// others clockwise, `spread` × 0.28 × size away from the centre.
QPointF logoDotOffset(int index, qreal size, qreal spread);
/// Whether the dots are drawn at all: only when `spread` is greater than 0.05.
bool logoDotsVisible(qreal spread);

// OnboardingKeycap: one key of the shortcut.

/// The cap's frame: `size` high; 1.9 × size wide when `k` has three or more characters, else square.
QSizeF keycapFrame(const QString& k, qreal size);
/// The smallest key text drawn, in pixels: below it a name is hard to read on the desktop.
inline constexpr qreal minimumKeycapText = 9;
/// The smallest cap a row is made: its frame holds a five-letter name at `minimumKeycapText` with room at its ends.
inline constexpr qreal minimumKeycapSize = 22;
/// Pixel size of the key's text: 0.46 × size for one character, 0.3 × size for two or more, never below
/// `minimumKeycapText`.
qreal keycapTextSize(const QString& k, qreal size);
/// Corner radius of the cap.
inline qreal keycapCornerRadius(qreal size)
{
    return 0.22 * size;
}
/// How far the hard edge shadow stands below the cap; 0 when the key is fully down.
qreal keycapEdgeOffset(qreal size, qreal press);
/// How far the whole key moves down while pressed.
qreal keycapDrop(qreal size, qreal press);
/// The soft shadow under the cap: blur radius, vertical offset and colour.
struct KeycapShadow {
    qreal radius = 0;
    qreal offsetY = 0;
    QColor color;
};
KeycapShadow keycapSoftShadow(qreal size, bool glow);
/// Top and bottom colours of the cap's gradient.
std::pair<QColor, QColor> keycapGradient(bool glow);
/// Colour of the key's text.
QColor keycapTextColor(bool glow);
/// Room a keycap widget keeps around its cap for the shadows and the press travel (left, top, right, bottom).
struct Margins {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
};
Margins keycapShadowMargins(qreal size);

// PrimaryButtonStyle: a capsule that contrasts with the window.

/// Opacity of the whole button: 0.35 when disabled (pressed or not); otherwise from 1 (up) to 0.85 (down),
/// `pressed` running from 0 to 1 while the press animates.
qreal primaryButtonOpacity(bool enabled, qreal pressed);
/// Scale about the centre: from 1 (up) to 0.97 (down), also when disabled.
qreal primaryButtonScale(qreal pressed);
/// The capsule's fill: white on a dark window, black on a light one.
QColor primaryButtonFill(bool darkScheme);
/// The label's colour: black on a dark window, white on a light one.
QColor primaryButtonLabel(bool darkScheme);
/// Duration of the press animation (ease-out), in milliseconds.
inline constexpr int primaryButtonPressMs = 120;

// Thumbnail: a square preview tile.

inline qreal thumbnailCornerRadius(qreal size)
{
    return 0.2 * size;
}
/// Side of the kind's symbol.
inline qreal thumbnailSymbolSize(qreal size)
{
    return 0.38 * size;
}
/// Opacity of the kind's tint behind the symbol or picture.
inline constexpr qreal thumbnailTintOpacity = 0.14;
/// Duration of the cross-fade from the symbol to the picture (ease-out), in milliseconds.
inline constexpr int thumbnailFadeMs = 200;

// VisualEffectBackground: the translucent backdrop.

/// Fill of the backdrop for a material. With a compositor the fill is translucent (what lies behind shows
/// through, blurred where the compositor offers it); without one it is opaque, so that no black shows.
/// The window's backdrop (`underWindowBackground`) turns flat and opaque while its window is inactive; the
/// glass (`hudWindow`) looks the same in an inactive window.
QColor backdropFill(Material material, bool composited, bool windowActive);
/// Whether the compositor is asked to blur behind the window.
bool backdropBlurs(Material material, bool composited, bool windowActive);

} // namespace look
} // namespace morphlane
