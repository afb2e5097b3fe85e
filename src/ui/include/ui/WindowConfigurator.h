#pragma once

#include <QWidget>

namespace morphlane {

/// An invisible widget that, once placed inside a window, makes that window movable by dragging its background:
/// a left-button press that no widget of the window takes starts a move by the window manager. The window keeps
/// this when the configurator leaves it. GUI thread only.
class WindowConfigurator final : public QWidget {
public:
    explicit WindowConfigurator(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void configureWindow();
};

} // namespace morphlane
