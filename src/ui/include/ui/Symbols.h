#pragma once

#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <string_view>

class QPainter;
class QRectF;

namespace morphlane {

/// The named symbols the windows show ("photo", "film", "checkmark", …), drawn with the desktop's icon theme
/// (Adwaita when the theme lacks one) and tinted in one colour. One table maps each symbol name to the
/// freedesktop icon names that stand for it. GUI thread only.
namespace Symbols {

/// The icon names tried for `symbol`, best first; empty for a name the table does not know.
QStringList iconNames(std::string_view symbol);

/// The symbol `side` logical pixels square in `color`, at device pixel ratio `dpr`; a null pixmap when no icon
/// of the theme stands for it.
QPixmap pixmap(std::string_view symbol, qreal side, const QColor& color, qreal dpr);

/// Paints the symbol centred in `rect`, as large as fits, in `color`. Nothing is drawn for an unknown symbol.
void paint(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& color);

} // namespace Symbols
} // namespace morphlane
