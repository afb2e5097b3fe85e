#pragma once

#include "quick/QuickConvertModel.h"

#include <QWidget>

namespace morphlane {

class QuickConvertView;

/// The quick panel's window: borderless, above every other window, on every desktop, out of the task bar and the
/// pager, and never activated (on X11 an override-redirect window, so the file manager stays the active window).
/// It hosts the panel's content view over its whole area. ARGB, so that with a compositor the glass is
/// translucent; without one the view cuts the window to what it draws. GUI thread.
class QuickPanel final : public QWidget {
public:
    QuickPanel(QuickConvertModel* model, QuickConvertModel::CloseAction close);

    QuickConvertView* view() const { return m_view; }
    /// Whether `global` (global coordinates) lies on what the panel shows; the transparent rest of the window
    /// counts as outside.
    bool covers(QPoint global) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QuickConvertView* m_view;
};

} // namespace morphlane
