#pragma once

#include "app/MenuBarMenu.h"
#include "ui/KeycapLine.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <vector>

namespace morphlane {

/// The tray panel's content, painted: the header, the status box, the rows, the divider and the quit row over
/// the panel's dark backdrop with its two coloured glows. A row is clickable on its whole rectangle and lit
/// while the pointer is over it. GUI thread only.
class MenuBarPanel final : public QWidget {
public:
    struct Row {
        QString title;
        const char* icon = nullptr;
        QColor color;
        QString key;
        std::function<void()> action;
    };

    /// The panel's parts, in logical pixels, for a given content.
    struct Layout {
        QRectF header;
        QRectF status;
        std::vector<QRectF> rows;
        QRectF divider;
        qreal height = 0;
    };

    /// Corner radius of the panel.
    static constexpr qreal cornerRadius = 10;

    explicit MenuBarPanel(QWidget* parent = nullptr);

    /// What is shown; `rows` ends with the quit row, drawn below the divider.
    void setContent(const MenuBarMenu::State& state, std::vector<Row> rows, std::function<void()> statusAction);
    const Layout& layout() const { return m_layout; }
    const std::vector<Row>& rows() const { return m_rows; }
    int hoveredRow() const { return m_hovered; }

    static Layout layoutFor(const MenuBarMenu::State& state, int rowCount);
    /// The status box's sentence and keycaps for `shortcut`, in the box's content (origin at its top left): on
    /// one line when they fit side by side, else the keycaps on a line under the sentence.
    static look::KeycapLineLayout shortcutLine(const Shortcut& shortcut);
    /// The font of that sentence.
    static QFont shortcutFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintBackdrop(QPainter& painter) const;
    void paintHeader(QPainter& painter) const;
    void paintStatus(QPainter& painter) const;
    void paintRow(QPainter& painter, const Row& row, const QRectF& rect, bool hovered) const;
    int rowAt(QPointF point) const;
    void setHovered(int row);

    MenuBarMenu::State m_state;
    std::vector<Row> m_rows;
    std::function<void()> m_statusAction;
    Layout m_layout;
    int m_hovered = -1;
};

} // namespace morphlane
