#pragma once

#include "SettingsView.h"

namespace morphlane {

/// Builds the settings window around a new `SettingsView` of `context`: titled "Morphlane Settings", closable,
/// neither resizable nor minimisable, 480 × 640, dark, on the window's translucent backdrop, movable by its
/// background, centred on the primary screen, not shown yet. `view` receives the content. GUI thread only.
QWidget* makeSettingsWindow(SettingsView::Context context, SettingsView** view);

} // namespace morphlane
