#include "SettingsCard.h"

#include "CardBackground.h"
#include "SettingsDivider.h"
#include "SettingsLook.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace morphlane {
namespace {

// The rows' container, drawn on the card background.
class CardContent final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CardBackground::paint(painter, QRectF(rect()));
    }
};

} // namespace

SettingsCard::SettingsCard(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_caption(new QLabel(title.toUpper(), this))
    , m_content(new CardContent(this))
    , m_rows(new QVBoxLayout(m_content))
{
    m_caption->setFont(captionFont());
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, settingslook::white(0.45));
    m_caption->setPalette(palette);
    m_caption->setContentsMargins(4, 0, 0, 0);
    m_rows->setContentsMargins(14, 4, 14, 4);
    m_rows->setSpacing(0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_caption);
    column->addWidget(m_content);
    setAccessibleName(title);
}

void SettingsCard::addRow(QWidget* row)
{
    if (m_rows->count() > 0)
        m_rows->addWidget(new SettingsDivider(m_content));
    m_rows->addWidget(row);
}

QString SettingsCard::caption() const
{
    return m_caption->text();
}

QFont SettingsCard::captionFont()
{
    QFont f = settingslook::font(11, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return f;
}

} // namespace morphlane
