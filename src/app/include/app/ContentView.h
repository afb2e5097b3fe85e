#pragma once

#include "app/AppRoutes.h"
#include "ui/KeycapLine.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace morphlane {

class Preferences;

/// The drop window's content: a dark card that takes files dropped on it (`text/uri-list`) or chosen in a file
/// dialog after a click, with an animated ring, and under it a reminder of the shortcut. The files go, as one
/// list in order and never empty, to the files handler. It repaints at the display's rate only while it is
/// visible. GUI thread only.
class ContentView final : public QWidget {
    Q_OBJECT

public:
    using Files = AppRoutes::Files;
    /// Lets the user choose files and folders; gives them in the dialog's order, or nothing when the dialog was
    /// cancelled.
    using Chooser = std::function<Files(QWidget* parent)>;

    /// `prefs` gives the shortcut shown in the hint and must outlive the view.
    explicit ContentView(Preferences& prefs, QWidget* parent = nullptr);
    ~ContentView() override;

    /// Where chosen and dropped files go; nothing happens with them while it is empty.
    void setFilesHandler(std::function<void(const Files&)> handler);
    /// Replaces the file dialog (the default is `chooseInDialog`).
    void setChooser(Chooser chooser);

    /// The dialog that allows several files and folders at once, whose accept button reads "Convert".
    static Files chooseInDialog(QWidget* parent);

    /// Runs the chooser and hands over what was chosen; a cancelled dialog does nothing.
    void choose();

    /// Whether a drag of files is over the view.
    bool isTargeted() const { return m_isTargeted; }
    /// How far the look has gone towards the targeted state (0 idle, 1 targeted; it overshoots a little).
    qreal highlight() const;
    /// Seconds since the view was created; the animations follow it.
    qreal elapsed() const;
    /// Whether the frame timer runs (only while the view is visible).
    bool isAnimating() const { return m_frames.isActive(); }
    /// The card in view coordinates, before it is scaled.
    QRectF cardRect() const;
    /// The hint under the card for the stored shortcut, in its row (see `droplook::hintRowRect`).
    look::KeycapLineLayout hintLine() const;
    /// The font of the hint's sentence.
    static QFont hintFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Motion;
    struct StillKey;
    struct Still;

    void setTargeted(bool targeted);
    void tick();
    void handOver(const Files& files);
    bool onCard(const QPointF& position) const;
    QTransform cardTransform(qreal progress) const;
    QPointF ringCentre() const;
    QRect ringBounds(qreal progress) const;
    StillKey stillKeyAt(qreal t, qreal progress) const;
    void paintBackdrop(QPainter& painter, qreal t, qreal progress);
    void paintCard(QPainter& painter, qreal t, qreal progress);
    void paintRing(QPainter& painter, const QPointF& centre, qreal progress);
    void paintCentre(QPainter& painter, const QPointF& centre, qreal progress);
    void paintHint(QPainter& painter);

    Preferences& m_prefs;
    // The hint's layout and the ring's centre, measured once per showing and shortcut: every frame asks where the
    // ring lies.
    mutable std::optional<look::KeycapLineLayout> m_hintLine;
    mutable std::optional<QPointF> m_ringCentre;
    bool m_isTargeted = false;
    QElapsedTimer m_start;
    std::unique_ptr<Motion> m_motion;
    std::unique_ptr<Still> m_still;
    QTimer m_frames;
    std::function<void(const Files&)> m_filesHandler;
    Chooser m_chooser;
    bool m_pressedOnCard = false;
};

} // namespace morphlane
