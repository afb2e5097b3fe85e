#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace morphlane {

/// One setting: the icon tile (the symbol `icon` in white on a 28 × 28 tile, radius 7, filled with a gradient
/// from `color` to `color` at 75 %), the title (13 medium) over the detail (11 regular, white at 45 %, at most two
/// lines, the second one cut with an ellipsis), then, at least 8 further on, the trailing control at its own ideal
/// size. The text gives way when room is short; the control never does. GUI thread only.
class SettingsRow final : public QWidget {
public:
    /// The row takes `trailing`. When the control has no accessible name yet, the title becomes its name.
    SettingsRow(const QString& title, std::string icon, const QColor& color, std::optional<QString> detail,
                QWidget* trailing, QWidget* parent = nullptr);

    QString title() const;
    std::optional<QString> detail() const;
    void setDetail(std::optional<QString> detail);
    QWidget* trailing() const { return m_trailing; }

    /// How many lines of the detail are shown at the row's present width (0 without a detail).
    int detailLineCount() const;

    static constexpr qreal tileSide = 28;
    static constexpr qreal tileRadius = 7;

private:
    class Tile;
    class Text;
    Text* m_text;
    QWidget* m_trailing;
};

} // namespace morphlane
