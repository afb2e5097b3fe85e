#pragma once

#include <QPalette>

class QWidget;

namespace morphlane::DarkDialog {

/// The palette of the application's dark windows for Qt's own controls: near-black window, light text, the
/// switch blue for selections and links.
QPalette palette();

/// Gives a dialog of Qt's own (a message box, Qt's file chooser) the dark look of the application's windows:
/// Qt's Fusion style (it follows the palette everywhere, unlike the desktop's style) with `palette()`, for the
/// dialog and every widget in it. The style belongs to the dialog. GUI thread only.
void apply(QWidget* dialog);

} // namespace morphlane::DarkDialog
