#pragma once

#include <QObject>
#include <QTimer>

namespace morphlane {

/// Gives the memory a closed window leaves in the allocator's free lists back to the system: a short while after
/// the last of a series of windows was hidden (the drop window, settings, the guide, the quick panel), the heap is
/// trimmed, and when one of them was a framed window (not the quick panel) the pictures kept for drawing are let go
/// first (`PictureCaches`). Nothing runs while no window closes. GUI thread only.
class MemoryRelease final : public QObject {
    Q_OBJECT

public:
    /// Watches the windows of the application object, which must exist.
    explicit MemoryRelease(QObject* parent = nullptr);

    /// How long after a window was hidden the heap is trimmed.
    static constexpr int delayMs = 2000;

    /// Trims the heap now; how many bytes of it were returned is not known.
    static void trimNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_timer;
    bool m_framedWindowHidden = false;
};

} // namespace morphlane
