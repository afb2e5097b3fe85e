#include "Hub.h"

#include "Glass.h"
#include "PixelCache.h"
#include "QuickLook.h"
#include "SoftShadow.h"
#include "platform/LatencyTrace.h"
#include "ui/Brand.h"
#include "ui/LogoMark.h"
#include "ui/Symbols.h"
#include "ui/Thumbnail.h"
#include "ui/ThumbnailLoader.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Model = QuickConvertModel;

const Motion phaseSpring = Motion::spring(0.25, 0.85);
const Motion imageFade = Motion::easeOut(0.2);
const Motion progressLine = Motion::linear(0.2);
const Motion bounceSpring = Motion::spring(0.35, 0.45);
constexpr double tile = 60;
// Room around the disc for the result's shadow.
constexpr double margin = 24;
const QColor systemOrange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);

const char* groupSymbol(ToolGroup group)
{
    switch (group) {
    case ToolGroup::crop: return "crop";
    case ToolGroup::resize: return "arrow.down.right.and.arrow.up.left";
    case ToolGroup::rotate: return "rotate.right";
    }
    return "";
}

QPainterPath circle(QPointF center, double diameter)
{
    QPainterPath path;
    path.addEllipse(center, diameter / 2, diameter / 2);
    return path;
}

// A symbol in `color` with a soft shadow under it, centred on `center`.
void paintSymbol(QPainter& painter, const char* name, QPointF center, double side, const QColor& color)
{
    const QRectF box(center.x() - side / 2, center.y() - side / 2, side, side);
    Symbols::paint(painter, box, name, color);
}

} // namespace

Hub::Hub(QuickConvertModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_ticker([this](double s) { return frame(s); }, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const int side = static_cast<int>(diameter + 2 * margin);
    resize(side, side);
    connect(model, &Model::filesChanged, this, &Hub::filesChanged);
    connect(model, &Model::phaseChanged, this, &Hub::phaseChanged);
    connect(model, &Model::subGroupChanged, this, &Hub::groupChanged);
    filesChanged();
    phaseChanged();
    groupChanged();
    finishAnimations();
}

void Hub::setComposited(bool composited)
{
    m_composited = composited;
    update();
}

void Hub::placeAt(QPointF center)
{
    m_center = center;
    move((center - QPointF(width() / 2.0, height() / 2.0)).toPoint());
}

void Hub::animate(AnimatedValue& value, double target, const Motion& motion)
{
    value.animateTo(target, motion);
    if (value.isMoving())
        m_ticker.start();
    update();
}

void Hub::filesChanged()
{
    if (!m_model)
        return;
    const auto& files = m_model->files();
    m_fileCount = static_cast<int>(files.size());
    const std::optional<fs::path> first = files.empty() ? std::nullopt : std::optional(files.front().url);
    if (first == m_previewFile)
        return;
    m_previewFile = first;
    m_previewKind = files.empty() ? FileKind::unsupported : files.front().kind;
    m_previewImage = QImage();
    m_previewFade.setValue(0);
    if (!first)
        return;
    const fs::path asked = *first;
    ThumbnailLoader::request(asked, m_previewKind, static_cast<int>(std::ceil(tile * 2)), this,
                             [this, asked](const QImage& image) {
                                 if (m_previewFile != asked)
                                     return;
                                 m_previewImage = image;
                                 animate(m_previewFade, 1, imageFade);
                             });
    update();
}

void Hub::phaseChanged()
{
    if (!m_model)
        return;
    const auto& phase = m_model->phase();
    const auto* working = std::get_if<Model::Working>(&phase);
    const bool unfinished = working || std::holds_alternative<Model::Choosing>(phase);
    animate(m_previewShown, unfinished ? 1 : 0, phaseSpring);
    animate(m_previewDim, working || m_model->subGroup() ? 0.4 : 1, phaseSpring);
    if (working) {
        if (m_progress.target() > working->progress || m_result != Result::none)
            m_progress.setValue(working->progress);
        else
            animate(m_progress, working->progress, progressLine);
    }

    Result result = Result::none;
    if (const auto* done = std::get_if<Model::Done>(&phase)) {
        std::error_code error;
        const bool single = done->results.size() == 1 && fs::is_regular_file(done->results.front(), error);
        result = single ? Result::thumbnail : Result::check;
        if (single && done->results.front() != m_resultFile) {
            m_resultFile = done->results.front();
            m_resultImage = QImage();
            m_resultFade.setValue(0);
            const fs::path asked = m_resultFile;
            ThumbnailLoader::request(asked, detectFileKind(asked), static_cast<int>(tile * 2), this,
                                     [this, asked](const QImage& image) {
                                         if (m_resultFile != asked)
                                             return;
                                         m_resultImage = image;
                                         animate(m_resultFade, 1, imageFade);
                                     });
        }
        // Every finished run bounces its check mark once.
        ++m_bounces;
        m_checkScale.kick(3.5, bounceSpring);
        m_ticker.start();
    } else if (std::holds_alternative<Model::Failed>(phase)) {
        result = Result::warning;
    } else if (std::holds_alternative<Model::Undone>(phase)) {
        result = Result::undone;
    }
    if (result != Result::none) {
        if (result != m_result)
            m_resultShown.setValue(0);
        m_result = result;
        animate(m_resultShown, 1, phaseSpring);
    } else {
        animate(m_resultShown, 0, phaseSpring);
    }
}

void Hub::groupChanged()
{
    if (!m_model)
        return;
    const auto group = m_model->subGroup();
    if (group)
        m_shownGroup = group;
    animate(m_groupShown, group ? 1 : 0, phaseSpring);
    phaseChanged();
}

bool Hub::frame(double seconds)
{
    bool moving = false;
    for (AnimatedValue* value : {&m_previewShown, &m_previewDim, &m_previewFade, &m_resultFade, &m_groupShown,
                                 &m_progress, &m_resultShown, &m_checkScale})
        moving = value->advance(seconds) || moving;
    update();
    return moving;
}

void Hub::finishAnimations()
{
    for (AnimatedValue* value : {&m_previewShown, &m_previewDim, &m_previewFade, &m_resultFade, &m_groupShown,
                                 &m_progress, &m_resultShown, &m_checkScale})
        value->finish();
    if (m_resultShown.value() == 0 && m_model && m_result != Result::none &&
        (std::holds_alternative<Model::Choosing>(m_model->phase()) ||
         std::holds_alternative<Model::Working>(m_model->phase())))
        m_result = Result::none;
    update();
}

// ---- Painting ----

void Hub::paintEvent(QPaintEvent*)
{
    LatencyTrace::mark("hub: paint");
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c(width() / 2.0, height() / 2.0);
    Glass::paintDisc(painter, c, diameter, QuickLook::white(0.13), m_composited);

    LatencyTrace::mark("hub: glass painted");
    if (m_previewShown.value() > 0.001)
        paintPreview(painter);
    LatencyTrace::mark("hub: preview painted");
    if (m_groupShown.value() > 0.001 && m_shownGroup)
        paintGroupSymbol(painter);
    if (m_model && std::holds_alternative<Model::Working>(m_model->phase()))
        paintProgress(painter);
    if (m_resultShown.value() > 0.001 && m_result != Result::none)
        paintResult(painter);
}

void Hub::paintPreview(QPainter& painter) const
{
    const double opacity = std::clamp(m_previewShown.value(), 0.0, 1.0) * std::clamp(m_previewDim.value(), 0.0, 1.0);
    const double fade = m_previewFade.value();
    // At rest the preview is kept as a picture (the cut, scaled thumbnail and the count); while it fades, drawn.
    if (opacity < 1 || (fade > 0 && fade < 1)) {
        painter.save();
        painter.setOpacity(opacity);
        paintPreviewContent(painter);
        painter.restore();
        return;
    }
    const QString key = QStringLiteral("hub preview %1 %2 %3 %4 %5")
                            .arg(m_previewFile ? 1 : 0)
                            .arg(static_cast<int>(m_previewKind))
                            .arg(m_previewImage.cacheKey())
                            .arg(fade)
                            .arg(m_fileCount);
    PixelCache::paint(painter, QRectF(rect()), key, [this](QPainter& p) { paintPreviewContent(p); });
}

void Hub::paintPreviewContent(QPainter& painter) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    painter.save();
    if (!m_previewFile) {
        painter.setClipPath(circle(c, tile));
        LogoMark::paint(painter, c, tile, 1);
        painter.restore();
        return;
    }
    painter.save();
    painter.setClipPath(circle(c, tile));
    Thumbnail::paint(painter, QRectF(c.x() - tile / 2, c.y() - tile / 2, tile, tile), m_previewKind, m_previewImage,
                     m_previewFade.value());
    painter.restore();
    if (m_fileCount >= 2) {
        const QFont font = QuickLook::font(10, QFont::Bold);
        const QString count = QString::number(m_fileCount);
        const double width = std::max(18.0, QFontMetricsF(font).horizontalAdvance(count) + 10);
        const QRectF badge(c.x() + tile / 2 + 2 - width, c.y() - tile / 2 - 2, width, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(badge, 9, 9);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    painter.restore();
}

void Hub::paintGroupSymbol(QPainter& painter) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double shown = std::clamp(m_groupShown.value(), 0.0, 1.0);
    painter.save();
    painter.setOpacity(shown);
    painter.translate(c);
    painter.scale(0.5 + 0.5 * shown, 0.5 + 0.5 * shown);
    constexpr double side = 22;
    const char* name = groupSymbol(*m_shownGroup);
    const qreal dpr = devicePixelRatioF();
    const QRectF box(-side / 2, -side / 2, side, side);
    SoftShadow::drawImage(painter, Symbols::pixmap(name, side, QuickLook::black(0.5), dpr).toImage(), box, 4);
    paintSymbol(painter, name, QPointF(), side, Qt::white);
    painter.restore();
}

void Hub::paintProgress(QPainter& painter) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    constexpr double arc = 68;
    const double fraction = std::clamp(std::max(m_progress.value(), 0.02), 0.0, 1.0);
    painter.save();
    QPen pen(toQColor(m_model->accent()), 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles anticlockwise from three o'clock, in sixteenths of a degree.
    painter.drawArc(QRectF(c.x() - arc / 2, c.y() - arc / 2, arc, arc), 90 * 16,
                    -static_cast<int>(std::lround(fraction * 360 * 16)));
    painter.restore();
}

void Hub::paintCheck(QPainter& painter, QPointF center, double side, double symbol) const
{
    const QColor accent = toQColor(m_model ? m_model->accent() : Rgb{1, 1, 1});
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        QuickLook::gentleGradient(accent, QRectF(center.x() - side / 2, center.y() - side / 2, side, side)));
    painter.drawEllipse(center, side / 2, side / 2);
    painter.save();
    painter.translate(center);
    painter.scale(m_checkScale.value(), m_checkScale.value());
    paintSymbol(painter, "checkmark", QPointF(), symbol, Qt::white);
    painter.restore();
}

void Hub::paintResult(QPainter& painter) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double shown = std::clamp(m_resultShown.value(), 0.0, 1.0);
    // The results grow in from half their size, the undo sign from 0.6; the warning only fades.
    const double from = m_result == Result::undone ? 0.6 : (m_result == Result::warning ? 1.0 : 0.5);
    painter.save();
    painter.setOpacity(shown);
    painter.translate(c);
    painter.scale(from + (1 - from) * shown, from + (1 - from) * shown);
    painter.translate(-c);
    const QColor accent = toQColor(m_model ? m_model->accent() : Rgb{1, 1, 1});
    switch (m_result) {
    case Result::thumbnail: {
        const QRectF box(c.x() - tile / 2, c.y() - tile / 2, tile, tile);
        constexpr double badge = 24;
        const QPointF badgeCenter = box.bottomRight() + QPointF(4 - badge / 2, 4 - badge / 2);
        QColor glow = accent;
        glow.setAlphaF(0.6f);
        SoftShadow::draw(painter, circle(c, tile).united(circle(badgeCenter, badge)), glow, 12);
        painter.save();
        painter.setClipPath(circle(c, tile));
        Thumbnail::paint(painter, box, detectFileKind(m_resultFile), m_resultImage, m_resultFade.value());
        painter.restore();
        paintCheck(painter, badgeCenter, badge, 11);
        painter.setPen(QPen(QColor::fromRgbF(0.14f, 0.14f, 0.14f), 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(badgeCenter, badge / 2 - 1.25, badge / 2 - 1.25);
        break;
    }
    case Result::check: {
        QColor glow = accent;
        glow.setAlphaF(0.7f);
        SoftShadow::drawCircle(painter, c, tile, glow, 12);
        paintCheck(painter, c, tile, 24);
        break;
    }
    case Result::warning: paintSymbol(painter, "exclamationmark.triangle.fill", c, 24, systemOrange); break;
    case Result::undone:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuickLook::white(0.14));
        painter.drawEllipse(c, tile / 2, tile / 2);
        paintSymbol(painter, "arrow.uturn.backward", c, 22, Qt::white);
        break;
    case Result::none: break;
    }
    painter.restore();
}

} // namespace morphlane
