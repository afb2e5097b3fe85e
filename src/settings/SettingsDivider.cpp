#include "SettingsDivider.h"

#include "SettingsLook.h"

#include <QPainter>

namespace morphlane {

SettingsDivider::SettingsDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QRectF line(rightToLeft ? 0 : leadingInset, 0, std::max(0.0, width() - leadingInset), 1);
    painter.fillRect(line, settingslook::white(0.07));
}

} // namespace morphlane
