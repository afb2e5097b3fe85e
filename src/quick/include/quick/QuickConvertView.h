#pragma once

#include "quick/QuickConvertModel.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace morphlane {

class ProblemPill;
class RadialMenu;

/// The content of the quick panel: the ring of choices, or the one-line problem pill while the model holds a
/// problem. Built once with the panel's model and its close action. Its fitting size (`sizeHint`) is what the
/// panel should be: the ring's size, or the pill's width (the panel makes it at least 280) by 56.
///
/// Glass is translucent when a compositor runs and the window is translucent; otherwise it is opaque and the
/// view cuts its window to what it draws (the disc and the hint, or the pill), so no black corners show. It
/// asks the compositor to blur behind its window when it is the window. GUI thread.
class QuickConvertView final : public QWidget {
    Q_OBJECT

public:
    using CloseAction = QuickConvertModel::CloseAction;

    QuickConvertView(QuickConvertModel* model, CloseAction close, QWidget* parent = nullptr);
    ~QuickConvertView() override;

    /// The fitting size for what the model shows now.
    QSize sizeHint() const override;
    /// The ring while there is no problem, else nothing.
    RadialMenu* ring() const { return m_ring; }
    /// The problem pill while there is a problem, else nothing.
    ProblemPill* pill() const { return m_pill; }

    /// Whether the glass is translucent now.
    bool isComposited() const { return m_composited; }
    /// Checks again whether a compositor runs (done at every showing) and redraws to match.
    void refreshComposition();
    /// What stays visible of the window when there is no compositor, in this view's coordinates.
    QRegion opaqueShape() const;

Q_SIGNALS:
    /// The fitting size may have changed (the ring and the pill swapped, or the ring changed its number of
    /// choices).
    void fittingSizeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void problemChanged();
    void setComposited(bool composited);
    void applyWindowShape();

    QPointer<QuickConvertModel> m_model;
    CloseAction m_close;
    RadialMenu* m_ring = nullptr;
    ProblemPill* m_pill = nullptr;
    bool m_composited = false;
};

} // namespace morphlane
