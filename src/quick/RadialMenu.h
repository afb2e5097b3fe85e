#pragma once

#include "Motion.h"
#include "QuickGeometry.h"
#include "quick/QuickConvertModel.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace morphlane {

class Hub;
class HintPill;
class RadialButton;
class ResultCaption;

/// The ring of the quick panel: a round glass disc with one button per choice around the hub, the result
/// caption under the hub and the hint line under the disc. The pointer aims by its angle around the centre; a
/// click starts the aimed choice, opens or closes a tool group, reveals the results or closes, by the phase.
/// Follows the model and animates every change; repaints only while something moves. GUI thread.
class RadialMenu final : public QWidget {
    Q_OBJECT

public:
    using CloseAction = QuickConvertModel::CloseAction;

    RadialMenu(QuickConvertModel* model, CloseAction close, QWidget* parent = nullptr);
    ~RadialMenu() override;

    /// The ring's layout for the current choices.
    RingGeometry ring() const;
    /// The ring's own size for the current choices: what the panel should give it.
    QSize sizeHint() const override;
    /// The centre of the ring and of button `index`, in this widget's coordinates (the ring stands in the
    /// middle of the widget when the widget is larger).
    QPointF center() const;
    QPointF point(int index) const;
    /// The disc at full size, in this widget's coordinates.
    QPainterPath disc() const;

    /// The pointer at `p` (this widget's coordinates): selects the button it aims at, while choosing.
    void aim(QPointF p);
    /// A click at `p` inside the hit area: starts the current choice, opens or closes a group, reveals the
    /// results or closes the panel, by the phase.
    void tap(QPointF p);
    /// Collapses the ring at once and opens it again one turn of the event loop later.
    void replayOpening();

    /// The disc and the hint are shown / the buttons stand on the ring.
    bool isExpanded() const { return m_expanded; }
    bool areOptionsOut() const { return m_optionsOut; }
    const std::vector<RadialButton*>& buttons() const { return m_buttons; }
    Hub* hub() const { return m_hub; }
    ResultCaption* caption() const { return m_caption; }
    HintPill* hint() const { return m_hint; }

    /// Glass translucent (a compositor runs) or opaque; without a compositor the disc stands still at full
    /// size (the window is cut to it) and the hint gets a dark capsule.
    void setComposited(bool composited);

    /// Ends every running animation of the ring and its parts at once (a pending opening included).
    void finishAnimations();
    /// Whether anything of the ring still moves.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct ButtonMotion {
        AnimatedValue out{0};
        AnimatedValue scale{0.4};
        AnimatedValue opacity{0};
    };

    void rebuildButtons();
    void updateButtons(bool optionsChanged);
    void collapse(bool disc);
    void openLater(bool disc);
    void openNow();
    void placeParts();
    void pointerAt(QPointF p);
    bool frame(double seconds);

    QPointer<QuickConvertModel> m_model;
    CloseAction m_close;
    std::vector<RadialButton*> m_buttons;
    std::vector<ButtonMotion> m_motions;
    Hub* m_hub;
    ResultCaption* m_caption;
    HintPill* m_hint;
    bool m_composited = true;
    bool m_expanded = false;
    bool m_optionsOut = false;
    bool m_finished = false;
    bool m_shownOnce = false;
    bool m_pointerInside = false;
    bool m_pressInside = false;
    // An opening waits for the next turn of the event loop; a newer one replaces it.
    int m_openTicket = 0;
    bool m_openPending = false;
    bool m_openDisc = false;
    AnimatedValue m_disc{0};
    AnimatedValue m_hintOpacity{0};
    FrameTicker m_ticker;
};

} // namespace morphlane
