#pragma once

#include <QWidget>

namespace morphlane {

/// The line between two settings rows: 1 pixel high, white at 7 %, across the row from 40 in from the leading
/// edge (past the icon tile and the row's spacing). GUI thread only.
class SettingsDivider final : public QWidget {
public:
    explicit SettingsDivider(QWidget* parent = nullptr);

    static constexpr qreal leadingInset = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace morphlane
