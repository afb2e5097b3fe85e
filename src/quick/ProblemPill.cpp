#include "ProblemPill.h"

#include "Glass.h"
#include "MessageRow.h"
#include "QuickGeometry.h"
#include "QuickLook.h"

#include <QPainter>

#include <cmath>

namespace morphlane {

ProblemPill::ProblemPill(QuickConvertModel::Problem problem, QWidget* parent)
    : QWidget(parent)
    , m_row(new MessageRow(problem, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(sizeHint());
}

void ProblemPill::setComposited(bool composited)
{
    m_composited = composited;
    update();
}

QSize ProblemPill::sizeHint() const
{
    return {static_cast<int>(std::ceil(PillGeometry::pillWidth(m_row->sizeHint().width()))),
            static_cast<int>(PillGeometry::height)};
}

QPainterPath ProblemPill::capsule() const
{
    QPainterPath path;
    const QRectF box(0, 0, width(), PillGeometry::height);
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    return path;
}

void ProblemPill::resizeEvent(QResizeEvent*)
{
    const int rowHeight = m_row->sizeHint().height();
    m_row->setGeometry(static_cast<int>(PillGeometry::sidePadding), (height() - rowHeight) / 2,
                       width() - static_cast<int>(2 * PillGeometry::sidePadding), rowHeight);
}

void ProblemPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Glass::paint(painter, capsule(), m_composited);
    const QRectF edge = QRectF(0, 0, width(), PillGeometry::height).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QuickLook::white(0.13), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
}

} // namespace morphlane
