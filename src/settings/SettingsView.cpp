#include "SettingsView.h"

#include "GlowSwitch.h"
#include "LoginSwitch.h"
#include "PillPicker.h"
#include "SettingsCard.h"
#include "SettingsLook.h"
#include "SettingsRow.h"
#include "SettingsTexts.h"
#include "ShortcutCard.h"
#include "SoftButtonStyle.h"
#include "app/Preferences.h"
#include "engine/ConvertOptions.h"
#include "platform/Platform.h"
#include "platform/TriggerBinding.h"
#include "settings/ShortcutRecording.h"
#include "ui/LogoMark.h"
#include "ui/LookGeometry.h"
#include "ui/ShadowCache.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace morphlane {
namespace {

using settingslook::white;

const QColor purple = QColor::fromRgbF(0.62f, 0.38f, 1.0f);
const QColor blue = QColor::fromRgbF(0.22f, 0.52f, 1.0f);

constexpr qreal logoSide = 44;
constexpr qreal logoGlow = 14;
constexpr int sliderMinimum = 300;
constexpr int sliderMaximum = 1000;

QPushButton* softButton(const QString& title, const QByteArray& symbol, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setProperty("symbol", symbol);
    SoftButtonStyle::apply(button);
    return button;
}

int compressionIndex(CompressionLevel level)
{
    const auto it = std::find(allCompressionLevels.begin(), allCompressionLevels.end(), level);
    return it == allCompressionLevels.end() ? -1 : static_cast<int>(it - allCompressionLevels.begin());
}

} // namespace

SettingsView::SettingsView(Context context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_recorder(new ShortcutRecording(this, this))
    , m_scroll(new QScrollArea(this))
{
    setFixedSize(viewWidth, viewHeight);
    auto* content = new QWidget;
    m_page = content;
    content->installEventFilter(this);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 34, 20, 18);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    TriggerBinding& binding =
        m_context.triggerBinding ? *m_context.triggerBinding : Platform::instance().triggerBinding();
    m_shortcutCard = new ShortcutCard(*m_context.prefs, *m_recorder, binding, content);
    column->addWidget(m_shortcutCard);
    column->addWidget(makeConvertingCard());
    column->addWidget(makeComputerCard());
    column->addSpacing(4);
    column->addWidget(makeFooter());

    m_scroll->setGeometry(rect());
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control (the area scrolls to each); the area itself takes no focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    // Tab follows the page from top to bottom.
    QList<QWidget*> order(m_shortcutCard->presetChips().begin(), m_shortcutCard->presetChips().end());
    order << m_shortcutCard->wideChip() << m_reset << m_folder << m_picker << m_slider << m_strip << m_select << m_login
          << m_share;
    for (QPushButton* button : footerButtons())
        order << button;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    Preferences& prefs = *m_context.prefs;
    connect(&prefs, &Preferences::outputDirChanged, this, &SettingsView::refresh);
    connect(&prefs, &Preferences::compressionChanged, this, &SettingsView::refresh);
    connect(&prefs, &Preferences::qualityChanged, this, &SettingsView::refresh);
    connect(&prefs, &Preferences::stripMetadataChanged, this, &SettingsView::refresh);
    connect(&prefs, &Preferences::selectResultsChanged, this, &SettingsView::refresh);
    connect(&prefs, &Preferences::shareUsageChanged, this, &SettingsView::refresh);
    m_login->setChecked(LoginSwitch::isOn(*m_context.loginItem));
    refresh();
    // The window opens with no control focused (and so no focus ring); Tab then starts at the first chip.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
}

QWidget* SettingsView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(12);
    // The mark's purple glow is drawn behind it by the page (eventFilter), as it reaches past the header.
    m_logo = new LogoMark(logoSide, 1, header);
    row->addWidget(m_logo);

    auto* text = new QWidget(header);
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(
        settingslook::makeLabel(QStringLiteral("Morphlane"), settingslook::font(20, QFont::Bold), Qt::white, text));
    m_devBadge = settingslook::makeLabel(QStringLiteral("DEV"), settingslook::font(9, QFont::Black), Qt::white, text);
    m_devBadge->setContentsMargins(5, 2, 5, 2);
    m_devBadge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_devBadge->installEventFilter(this);
    m_devBadge->setVisible(m_context.developmentBuild);
    title->addWidget(m_devBadge, 0, Qt::AlignVCenter);
    title->addStretch(1);
    lines->addLayout(title);
    m_version = settingslook::makeLabel(QStringLiteral("Version ") + m_context.version, settingslook::font(12),
                                        white(0.5), text);
    lines->addWidget(m_version);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return header;
}

QWidget* SettingsView::makeConvertingCard()
{
    Preferences& prefs = *m_context.prefs;
    auto* card = new SettingsCard(QStringLiteral("Converting"));

    auto* folder = new QWidget;
    auto* folderRow = new QHBoxLayout(folder);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(6);
    m_reset = new QPushButton(QStringLiteral("Reset"), folder);
    m_reset->setFlat(true);
    m_reset->setFont(settingslook::font(12));
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setFocusPolicy(Qt::TabFocus);
    m_reset->setAutoDefault(true);
    m_reset->setStyleSheet(QStringLiteral("QPushButton { color: rgb(77, 143, 255); border: none; background: "
                                          "transparent; padding: 0; } QPushButton:focus { text-decoration: "
                                          "underline; }"));
    connect(m_reset, &QPushButton::clicked, this, [this] { m_context.prefs->setOutputDir(std::nullopt); });
    m_folder = softButton({}, {}, folder);
    m_folder->setMaximumWidth(150);
    m_folder->setAccessibleName(QStringLiteral("Save to"));
    connect(m_folder, &QPushButton::clicked, this, [this] {
        if (m_context.chooseOutputFolder)
            m_context.chooseOutputFolder();
    });
    folderRow->addWidget(m_reset);
    folderRow->addWidget(m_folder);
    m_saveTo = new SettingsRow(QStringLiteral("Save to"), "folder.fill", blue, QString(), folder);
    card->addRow(m_saveTo);

    QStringList levels;
    for (CompressionLevel level : allCompressionLevels)
        levels.push_back(SettingsTexts::compressionLabel(level));
    m_picker = new PillPicker(levels, compressionIndex(prefs.compression()));
    m_picker->setChosenHandler([this](int index) {
        if (index >= 0 && index < static_cast<int>(allCompressionLevels.size()))
            m_context.prefs->setCompression(allCompressionLevels[static_cast<std::size_t>(index)]);
    });
    m_shrink = new SettingsRow(QStringLiteral("Shrink"), "arrow.down.right.and.arrow.up.left",
                               QColor::fromRgbF(0.16f, 0.78f, 0.44f), QString(), m_picker);
    card->addRow(m_shrink);

    auto* quality = new QWidget;
    auto* qualityRow = new QHBoxLayout(quality);
    qualityRow->setContentsMargins(0, 0, 0, 0);
    qualityRow->setSpacing(8);
    m_slider = new QSlider(Qt::Horizontal, quality);
    m_slider->setRange(sliderMinimum, sliderMaximum);
    m_slider->setSingleStep(10);
    m_slider->setPageStep(50);
    m_slider->setFixedWidth(110);
    m_slider->setFocusPolicy(Qt::TabFocus);
    m_slider->setAccessibleName(QStringLiteral("Quality"));
    m_slider->installEventFilter(this);
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: rgba(255, 255, 255, 46); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: rgb(77, 143, 255); border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 16px; margin: -6px 0; border-radius: 8px; }"
        "QSlider::handle:horizontal:focus { border: 2px solid rgb(77, 143, 255); width: 12px; margin: -6px 0; }"));
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Only the user's moves write the store; a position set to show the store's value does not.
        if (m_slider->property("showing").toBool())
            return;
        m_context.prefs->setQuality(qualityAt(position));
    });
    m_percent = settingslook::makeLabel({}, settingslook::font(12, QFont::DemiBold), white(0.6), quality);
    m_percent->setFixedWidth(34);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualityRow->addWidget(m_slider);
    qualityRow->addWidget(m_percent);
    card->addRow(new SettingsRow(QStringLiteral("Quality"), "sparkles", QColor::fromRgbF(1.0f, 0.56f, 0.18f),
                                 QStringLiteral("For JPG, HEIC and WebP"), quality));

    m_strip = new GlowSwitch;
    connect(m_strip, &GlowSwitch::clicked, this, [this](bool on) { m_context.prefs->setStripMetadata(on); });
    card->addRow(new SettingsRow(QStringLiteral("Remove photo location"), "location.slash.fill",
                                 QColor::fromRgbF(0.96f, 0.27f, 0.30f),
                                 QStringLiteral("Strip GPS and camera details from images"), m_strip));
    m_select = new GlowSwitch;
    connect(m_select, &GlowSwitch::clicked, this, [this](bool on) { m_context.prefs->setSelectResults(on); });
    card->addRow(new SettingsRow(QStringLiteral("Select the new file"), "cursorarrow.click.2", purple,
                                 QStringLiteral("Highlight the result in the file manager when it's done"), m_select));
    return card;
}

QWidget* SettingsView::makeComputerCard()
{
    auto* card = new SettingsCard(QStringLiteral("Your computer"));
    m_login = new GlowSwitch;
    connect(m_login, &GlowSwitch::clicked, this,
            [this](bool on) { m_login->setChecked(LoginSwitch::flip(*m_context.loginItem, on)); });
    const float grey = 0.55f;
    card->addRow(new SettingsRow(QStringLiteral("Open at login"), "power", QColor::fromRgbF(grey, grey, grey),
                                 QStringLiteral("Ready whenever you are"), m_login));
    // No "Stop folder prompts" row: this desktop asks no permission for folders (docs/linux.md).
    m_share = new GlowSwitch;
    connect(m_share, &GlowSwitch::clicked, this, [this](bool on) { m_context.prefs->setShareUsage(on); });
    card->addRow(new SettingsRow(
        QStringLiteral("Share anonymous usage count"), "chart.bar.fill", QColor::fromRgbF(1.0f, 0.33f, 0.62f),
        QStringLiteral("How many files were converted. Never the files or their names."), m_share));
    return card;
}

QWidget* SettingsView::makeFooter()
{
    m_footer = new QWidget;
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto add = [&](const QString& title, const QByteArray& symbol, std::function<void()> action) {
        QPushButton* button = softButton(title, symbol, m_footer);
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        row->addWidget(button);
    };
    add(QStringLiteral("Welcome guide"), "play.circle", m_context.openWelcome);
    add(QStringLiteral("Send feedback"), "bubble.left", m_context.openFeedback);
    if (!m_context.developmentBuild)
        add(QStringLiteral("Updates"), "arrow.triangle.2.circlepath", m_context.checkForUpdates);
    row->addStretch(1);
    return m_footer;
}

QList<QPushButton*> SettingsView::footerButtons() const
{
    return m_footer->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

double SettingsView::qualityAt(int position)
{
    return std::clamp(position, sliderMinimum, sliderMaximum) / 1000.0;
}

int SettingsView::positionOf(double quality)
{
    if (!std::isfinite(quality))
        return sliderMinimum;
    return static_cast<int>(std::lround(std::clamp(quality, 0.3, 1.0) * 1000));
}

void SettingsView::refresh()
{
    const Preferences& prefs = *m_context.prefs;
    const auto outputDir = prefs.outputDir();
    m_saveTo->setDetail(SettingsTexts::saveToDetail(outputDir));
    m_reset->setVisible(outputDir.has_value());
    m_folder->setText(SettingsTexts::folderButtonTitle(outputDir));
    m_folder->setAccessibleDescription(SettingsTexts::saveToDetail(outputDir));
    m_folder->updateGeometry();

    m_picker->setSelected(compressionIndex(prefs.compression()));
    m_shrink->setDetail(SettingsTexts::compressionDetail(prefs.compression()));

    m_slider->setProperty("showing", true);
    m_slider->setValue(positionOf(prefs.quality()));
    m_slider->setProperty("showing", false);
    m_percent->setText(SettingsTexts::qualityPercent(prefs.quality()));
    m_slider->setAccessibleDescription(m_percent->text());

    m_strip->setChecked(prefs.stripMetadata());
    m_select->setChecked(prefs.selectResults());
    m_share->setChecked(prefs.shareUsage());
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel scrolls the window; it moves the slider only once the slider has the focus.
    if (watched == m_slider && event->type() == QEvent::Wheel && !m_slider->hasFocus()) {
        QCoreApplication::sendEvent(m_scroll->viewport(), event);
        return true;
    }
    if (event->type() != QEvent::Paint)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    if (watched == m_page) {
        const QRectF mark(m_logo->mapTo(m_page, QPoint()), m_logo->size());
        const qreal glow = logoGlow;
        painter.drawPixmap(mark.topLeft() - QPointF(glow, glow),
                           ShadowCache::roundedRect(mark.size(), look::logoCornerRadius(logoSide), glow,
                                                    settingslook::withOpacity(purple, 0.5), devicePixelRatioF()));
        return false;
    }
    if (watched == m_devBadge) {
        const QRectF badge(widget->rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1.0f, 0.55f, 0.1f));
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.end();
        return false; // the label draws its text over the capsule
    }
    return false;
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.55f));
    const qreal dpr = devicePixelRatioF();
    const QPointF centre = QRectF(rect()).center();
    auto glow = [&](const QColor& color, qreal diameter, qreal opacity, QPointF offset) {
        constexpr qreal blur = 120;
        const QPixmap shadow = ShadowCache::roundedRect(QSizeF(diameter, diameter), diameter / 2, blur,
                                                        settingslook::withOpacity(color, opacity), dpr);
        const qreal margin = std::ceil(blur);
        painter.drawPixmap(centre + offset - QPointF(diameter / 2 + margin, diameter / 2 + margin), shadow);
    };
    glow(purple, 340, 0.28, QPointF(-150, -280));
    glow(blue, 300, 0.20, QPointF(170, -200));
}

} // namespace morphlane
