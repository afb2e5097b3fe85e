#pragma once

#include "quick/QuickConvertModel.h"

#include <QRegion>
#include <QWidget>

#include <functional>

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
    /// Takes the keyboard once the window's first frame is on the screen (the grab waits for the server),
    /// at once when it is there already.
    void grabKeyboardOnceShown();
    /// Gives the keyboard back, and forgets a grab still waiting for the first frame.
    void releaseKeyboardGrab();
    /// Whether the window's first frame since it was shown is on its way to the screen.
    bool hasShownFirstFrame() const { return m_exposed; }
    /// Runs each time the window's first frame since it was shown is on its way to the screen.
    void setFirstFrameAction(std::function<void()> action) { m_firstFrame = std::move(action); }
    /// Makes the window bigger than its content (the size of the screen, where the window system centres no
    /// window for us and places the window where windows may stand): the content, of `size`, stands at the
    /// window's centre moved by `offset`, whatever size the window system gives the window; only the content
    /// takes pointer input, the rest lets it through to the windows below. An empty size gives the content the
    /// whole window again.
    void setContent(const QSize& size, const QPoint& offset);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exposed();
    void layOut();
    // The window's input region: only the content takes pointer input while the window is bigger than it.
    void applyInputRegion();

    QuickConvertModel::CloseAction m_close;
    QuickConvertView* m_view;
    bool m_exposed = false;
    bool m_grabPending = false;
    std::function<void()> m_firstFrame;
    QSize m_contentSize;
    QPoint m_contentOffset;
    QRegion m_inputRegion;
    bool m_masked = false;
};

} // namespace morphlane
