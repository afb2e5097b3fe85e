#pragma once

#include "quick/QuickConvertModel.h"

#include <QPainterPath>
#include <QWidget>

namespace morphlane {

class MessageRow;

/// The one-line message shown instead of the ring: the problem's row on a glass capsule 56 high with a faint
/// border, the row padded 10 on both sides and aligned to the left. GUI thread.
class ProblemPill final : public QWidget {
    Q_OBJECT

public:
    ProblemPill(QuickConvertModel::Problem problem, QWidget* parent = nullptr);

    MessageRow* row() const { return m_row; }
    /// Glass translucent (a compositor runs) or opaque.
    void setComposited(bool composited);
    /// The capsule in this widget's coordinates.
    QPainterPath capsule() const;
    /// As wide as the row needs, 56 high.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MessageRow* m_row;
    bool m_composited = true;
};

} // namespace morphlane
