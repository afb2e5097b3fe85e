#include "SettingsRow.h"

#include "SettingsLook.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace morphlane {

using settingslook::white;

class SettingsRow::Tile final : public QWidget {
public:
    Tile(std::string icon, const QColor& color, QWidget* parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_color(color)
    {
        setFixedSize(static_cast<int>(tileSide), static_cast<int>(tileSide));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, tileSide);
        fill.setColorAt(0, m_color);
        fill.setColorAt(1, settingslook::withOpacity(m_color, m_color.alphaF() * 0.75));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), tileRadius, tileRadius);
        // The symbol at the size of a 13-point glyph.
        const qreal side = 14;
        Symbols::paint(painter, QRectF((tileSide - side) / 2, (tileSide - side) / 2, side, side), m_icon, Qt::white);
    }

private:
    std::string m_icon;
    QColor m_color;
};

// The title over the detail; the detail wraps onto at most two lines.
class SettingsRow::Text final : public QWidget {
public:
    Text(QString title, std::optional<QString> detail, QWidget* parent)
        : QWidget(parent)
        , m_title(std::move(title))
        , m_detail(std::move(detail))
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString title() const { return m_title; }
    std::optional<QString> detail() const { return m_detail; }
    void setDetail(std::optional<QString> detail)
    {
        m_detail = std::move(detail);
        updateGeometry();
        update();
    }

    // The detail's lines at `width`: at most two, the second one ending in an ellipsis when text was cut.
    QStringList detailLines(qreal width) const
    {
        if (!m_detail || m_detail->isEmpty() || width <= 0)
            return {};
        const QFont f = detailFont();
        QTextLayout layout(*m_detail, f);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == 1) {
                // The second line takes everything left; it is elided when that does not fit.
                const QString rest = m_detail->mid(line.textStart()).trimmed();
                lines.push_back(QFontMetricsF(f).elidedText(rest, Qt::ElideRight, width));
                break;
            }
            lines.push_back(m_detail->mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        qreal height = QFontMetricsF(titleFont()).height();
        if (const auto lines = detailLines(width); !lines.isEmpty())
            height += 2 + lines.size() * QFontMetricsF(detailFont()).lineSpacing();
        return static_cast<int>(std::ceil(height));
    }
    QSize sizeHint() const override
    {
        const int width = static_cast<int>(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(m_title)));
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

    static QFont titleFont() { return settingslook::font(13, QFont::Medium); }
    static QFont detailFont() { return settingslook::font(11); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QStringList lines = detailLines(width());
        const qreal titleHeight = QFontMetricsF(titleFont()).height();
        const qreal lineSpacing = QFontMetricsF(detailFont()).lineSpacing();
        const qreal total = titleHeight + (lines.isEmpty() ? 0 : 2 + lines.size() * lineSpacing);
        qreal y = (height() - total) / 2;
        const int align = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine;
        painter.setFont(titleFont());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, y, width(), titleHeight), align,
                         QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, width()));
        y += titleHeight + 2;
        painter.setFont(detailFont());
        painter.setPen(white(0.45));
        for (const QString& line : lines) {
            painter.drawText(QRectF(0, y, width(), lineSpacing), align, line);
            y += lineSpacing;
        }
    }

private:
    QString m_title;
    std::optional<QString> m_detail;
};

SettingsRow::SettingsRow(const QString& title, std::string icon, const QColor& color, std::optional<QString> detail,
                         QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_text(new Text(title, detail, this))
    , m_trailing(trailing)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 9, 0, 9);
    row->setSpacing(12);
    row->addWidget(new Tile(std::move(icon), color, this), 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    // The flexible space of at least 8 between the text and the control; the text takes what is left.
    row->addSpacing(8);
    trailing->setParent(this);
    trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    if (trailing->accessibleName().isEmpty())
        trailing->setAccessibleName(title);
    if (detail)
        trailing->setAccessibleDescription(*detail);
}

QString SettingsRow::title() const
{
    return m_text->title();
}

std::optional<QString> SettingsRow::detail() const
{
    return m_text->detail();
}

void SettingsRow::setDetail(std::optional<QString> detail)
{
    m_trailing->setAccessibleDescription(detail.value_or(QString()));
    m_text->setDetail(std::move(detail));
}

int SettingsRow::detailLineCount() const
{
    return static_cast<int>(m_text->detailLines(m_text->width()).size());
}

} // namespace morphlane
