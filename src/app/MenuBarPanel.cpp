#include "MenuBarPanel.h"

#include "ui/KeycapLine.h"
#include "ui/LogoMark.h"
#include "ui/LookGeometry.h"
#include "ui/OnboardingKeycap.h"
#include "ui/ShadowCache.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace morphlane {

namespace {

constexpr qreal padding = 12;
constexpr qreal spacing = 12;
constexpr qreal logoSide = 34;
constexpr qreal keycapSide = 22;
constexpr qreal rowHeight = 24 + 2 * 4;
constexpr qreal rowSpacing = 2;
constexpr qreal statusPadX = 10;
constexpr qreal statusPadY = 8;

const QColor purple = QColor::fromRgbF(0.62f, 0.38f, 1.0f);
const QColor blue = QColor::fromRgbF(0.22f, 0.52f, 1.0f);
const QColor orange = QColor::fromRgbF(1.0f, 0.58f, 0.0f);
const QColor devOrange = QColor::fromRgbF(1.0f, 0.55f, 0.1f);

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(weight);
    return f;
}

qreal lineHeight(const QFont& f)
{
    return QFontMetricsF(f).height();
}

qreal textWidth(const QFont& f, const QString& text)
{
    return QFontMetricsF(f).horizontalAdvance(text);
}

QString devText()
{
    return QStringLiteral("DEV");
}

constexpr qreal warningIconSide = 13;

QString fixText()
{
    return QStringLiteral("Fix");
}

// The status box's sentence, in its font, and the room the warning's icon and "Fix" leave it. The warning wraps
// onto a second line when it is longer than that room.
struct StatusLine {
    QFont font;
    QString text;
    qreal left = 0;
    qreal width = 0;
};

qreal statusContentWidth()
{
    return MenuBarMenu::panelWidth - 2 * padding - 2 * statusPadX;
}

StatusLine warningLine()
{
    const qreal content = statusContentWidth();
    const qreal left = warningIconSide + 8;
    const qreal fix = textWidth(systemFont(11.5, QFont::DemiBold), fixText()) + 1;
    return {systemFont(11.5, QFont::Medium), QStringLiteral("The shortcut needs keyboard access"), left,
            std::max(0.0, content - left - 8 - fix - 8)};
}

qreal wrappedHeight(const StatusLine& line)
{
    return QFontMetricsF(line.font)
        .boundingRect(QRectF(0, 0, line.width, 10'000), Qt::TextWordWrap | Qt::AlignLeft, line.text)
        .height();
}

qreal statusContentHeight(const MenuBarMenu::State& state)
{
    if (state.trusted)
        return MenuBarPanel::shortcutLine(state.shortcut).height;
    return std::max(wrappedHeight(warningLine()), warningIconSide);
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& f, const QColor& color, const QString& text,
              int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

} // namespace

MenuBarPanel::MenuBarPanel(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont MenuBarPanel::shortcutFont()
{
    return systemFont(11.5);
}

look::KeycapLineLayout MenuBarPanel::shortcutLine(const Shortcut& shortcut)
{
    // The sentence, a spacer of at least 4 and the caps, 6 apart: on one line when they fit side by side.
    const QFont font = shortcutFont();
    const QString text = MenuBarMenu::shortcutHint(shortcut);
    look::KeycapLineSpec spec;
    spec.text = QSizeF(textWidth(font, text), lineHeight(font));
    spec.keys = shortcut.keys();
    spec.capSize = keycapSide;
    spec.textGap = 6 + 4 + 6;
    spec.capSpacing = 6;
    spec.lineGap = 6;
    return look::layoutKeycapLine(spec, statusContentWidth());
}

MenuBarPanel::Layout MenuBarPanel::layoutFor(const MenuBarMenu::State& state, int rowCount)
{
    Layout layout;
    const qreal width = MenuBarMenu::panelWidth - 2 * padding;
    qreal y = padding;
    layout.header = QRectF(padding, y, width, logoSide);
    y += logoSide + spacing;
    layout.status = QRectF(padding, y, width, statusContentHeight(state) + 2 * statusPadY);
    y += layout.status.height() + spacing;
    // The last row (quit) stands below the divider.
    for (int i = 0; i + 1 < rowCount; ++i) {
        layout.rows.emplace_back(padding, y, width, rowHeight);
        y += rowHeight + (i + 2 < rowCount ? rowSpacing : 0);
    }
    y += spacing;
    layout.divider = QRectF(padding, y, width, 1);
    y += 1 + spacing;
    if (rowCount > 0) {
        layout.rows.emplace_back(padding, y, width, rowHeight);
        y += rowHeight;
    }
    layout.height = y + padding;
    return layout;
}

void MenuBarPanel::setContent(const MenuBarMenu::State& state, std::vector<Row> rows,
                              std::function<void()> statusAction)
{
    m_state = state;
    m_rows = std::move(rows);
    m_statusAction = std::move(statusAction);
    m_layout = layoutFor(m_state, static_cast<int>(m_rows.size()));
    m_hovered = -1;
    update();
}

void MenuBarPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(shape);
    paintBackdrop(painter);
    paintHeader(painter);
    paintStatus(painter);
    for (std::size_t i = 0; i < m_rows.size() && i < m_layout.rows.size(); ++i)
        paintRow(painter, m_rows[i], m_layout.rows[i], static_cast<int>(i) == m_hovered);
    painter.fillRect(m_layout.divider, white(0.08));
}

void MenuBarPanel::paintBackdrop(QPainter& painter) const
{
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35f));
    const qreal dpr = devicePixelRatioF();
    const QPointF centre = QRectF(rect()).center();
    auto glow = [&](const QColor& color, qreal diameter, qreal opacity, QPointF offset) {
        constexpr qreal blur = 80;
        const QPixmap shadow =
            ShadowCache::roundedRect(QSizeF(diameter, diameter), diameter / 2, blur, withOpacity(color, opacity), dpr);
        const qreal margin = std::ceil(blur);
        painter.drawPixmap(centre + offset - QPointF(diameter / 2 + margin, diameter / 2 + margin), shadow);
    };
    glow(purple, 200, 0.3, QPointF(-90, -120));
    glow(blue, 180, 0.2, QPointF(110, 40));
}

void MenuBarPanel::paintHeader(QPainter& painter) const
{
    const QRectF& header = m_layout.header;
    const QRectF logo(header.left(), header.top(), logoSide, logoSide);
    constexpr qreal shadowBlur = 10;
    painter.drawPixmap(logo.topLeft() - QPointF(shadowBlur, shadowBlur),
                       ShadowCache::roundedRect(logo.size(), look::logoCornerRadius(logoSide), shadowBlur,
                                                withOpacity(purple, 0.5), devicePixelRatioF()));
    LogoMark::paint(painter, logo.center(), logoSide, 1);

    const QFont nameFont = systemFont(14, QFont::Bold);
    const QFont subtitleFont = systemFont(11);
    const qreal nameHeight = lineHeight(nameFont);
    const qreal columnHeight = nameHeight + 1 + lineHeight(subtitleFont);
    const qreal x = logo.right() + 10;
    const qreal top = header.center().y() - columnHeight / 2;
    const QString name = QStringLiteral("Morphlane");
    const qreal nameWidth = textWidth(nameFont, name);
    drawText(painter, QRectF(x, top, nameWidth + 1, nameHeight), nameFont, Qt::white, name);
    if (m_state.developmentBuild) {
        const QFont badgeFont = systemFont(8, QFont::Black);
        const QSizeF badge(textWidth(badgeFont, devText()) + 8, lineHeight(badgeFont) + 3);
        const QRectF badgeRect(QPointF(x + nameWidth + 5, top + (nameHeight - badge.height()) / 2), badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(devOrange);
        painter.drawRoundedRect(badgeRect, badge.height() / 2, badge.height() / 2);
        drawText(painter, badgeRect, badgeFont, Qt::white, devText(), Qt::AlignCenter);
    }
    drawText(painter, QRectF(x, top + nameHeight + 1, header.right() - x, lineHeight(subtitleFont)), subtitleFont,
             white(0.5), MenuBarMenu::subtitle(m_state.converted, m_state.version));
}

void MenuBarPanel::paintStatus(QPainter& painter) const
{
    const QRectF& box = m_layout.status;
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.06));
    painter.drawRoundedRect(box, 10, 10);
    const QRectF content = box.adjusted(statusPadX, statusPadY, -statusPadX, -statusPadY);
    if (m_state.trusted) {
        const look::KeycapLineLayout line = shortcutLine(m_state.shortcut);
        const QPointF origin = content.topLeft() + QPointF(0, (content.height() - line.height) / 2);
        const QStringList keys = m_state.shortcut.keys();
        for (qsizetype i = 0; i < keys.size(); ++i)
            OnboardingKeycap::paint(painter, origin + line.caps[static_cast<std::size_t>(i)].topLeft(), keys[i],
                                    line.capSize, 0, false);
        drawText(painter, line.text.translated(origin), shortcutFont(), white(0.65),
                 MenuBarMenu::shortcutHint(m_state.shortcut));
        return;
    }
    const StatusLine line = warningLine();
    const QRectF text(content.left() + line.left, content.top(), line.width, content.height());
    const QRectF icon(content.left(), content.center().y() - warningIconSide / 2, warningIconSide, warningIconSide);
    Symbols::paint(painter, icon, "exclamationmark.triangle.fill", orange);
    drawText(painter, content, systemFont(11.5, QFont::DemiBold), orange, fixText(), Qt::AlignRight | Qt::AlignVCenter);
    drawText(painter, text, line.font, Qt::white, line.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
}

void MenuBarPanel::paintRow(QPainter& painter, const Row& row, const QRectF& rect, bool hovered) const
{
    painter.setPen(Qt::NoPen);
    if (hovered) {
        painter.setBrush(white(0.1));
        painter.drawRoundedRect(rect, 8, 8);
    }
    const QRectF content = rect.adjusted(6, 4, -6, -4);
    const QRectF tile(content.left(), content.center().y() - 12, 24, 24);
    // The standard gradient of a colour: a little lighter at the top, the colour itself at the bottom.
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, row.color.lighter(118));
    gradient.setColorAt(1, row.color);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, 6, 6);
    Symbols::paint(painter, tile.adjusted(6.5, 6.5, -6.5, -6.5), row.icon, Qt::white);

    const QFont keyFont = systemFont(11);
    const qreal keyWidth = row.key.isEmpty() ? 0 : textWidth(keyFont, row.key) + 1;
    if (!row.key.isEmpty())
        drawText(painter, QRectF(content.right() - keyWidth, content.top(), keyWidth, content.height()), keyFont,
                 white(0.35), row.key, Qt::AlignRight | Qt::AlignVCenter);
    const qreal titleLeft = tile.right() + 10;
    drawText(painter, QRectF(titleLeft, content.top(), content.right() - keyWidth - titleLeft, content.height()),
             systemFont(13), Qt::white, row.title);
}

int MenuBarPanel::rowAt(QPointF point) const
{
    for (std::size_t i = 0; i < m_layout.rows.size(); ++i)
        if (m_layout.rows[i].contains(point))
            return static_cast<int>(i);
    return -1;
}

void MenuBarPanel::setHovered(int row)
{
    if (row == m_hovered)
        return;
    m_hovered = row;
    update();
}

void MenuBarPanel::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(rowAt(event->position()));
}

void MenuBarPanel::leaveEvent(QEvent*)
{
    setHovered(-1);
}

void MenuBarPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    if (!m_state.trusted && m_layout.status.contains(point)) {
        if (m_statusAction)
            m_statusAction();
        return;
    }
    const int row = rowAt(point);
    if (row >= 0 && static_cast<std::size_t>(row) < m_rows.size() && m_rows[static_cast<std::size_t>(row)].action)
        m_rows[static_cast<std::size_t>(row)].action();
}

} // namespace morphlane
