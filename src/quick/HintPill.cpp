#include "HintPill.h"

#include "Glass.h"
#include "QuickLook.h"
#include "SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace morphlane {
namespace {

using Model = QuickConvertModel;

const Motion textSpring = Motion::spring(0.2, 0.85);
// Room around the text for its shadows and the shade under it.
constexpr double margin = 18;
// The capsule behind the line when the window cannot be translucent.
constexpr double capsulePadding = 10;

QFont hintFont()
{
    return QuickLook::font(11.5, QFont::Medium);
}

} // namespace

HintPill::HintPill(QuickConvertModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_ticker([this](double s) { return frame(s); }, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const double lineHeight = QFontMetricsF(hintFont()).height();
    resize(static_cast<int>(maximumWidth + 2 * (margin + capsulePadding)),
           static_cast<int>(std::ceil(lineHeight + 2 * margin)));
    for (auto signal : {&Model::phaseChanged, &Model::selectedChanged, &Model::choicesChanged, &Model::filesChanged,
                        &Model::stepChanged, &Model::lastChoiceChanged, &Model::imageSizeChanged})
        connect(model, signal, this, &HintPill::refresh);
    refresh();
    finishAnimations();
}

void HintPill::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void HintPill::setBacked(bool backed)
{
    m_backed = backed;
    update();
}

void HintPill::placeAt(QPointF center)
{
    m_center = center;
    move((center - QPointF(width() / 2.0, height() / 2.0)).toPoint());
}

double HintPill::textWidth(const QString& text) const
{
    return std::min(QFontMetricsF(hintFont()).horizontalAdvance(text), maximumWidth);
}

QRectF HintPill::capsule() const
{
    if (m_text.isEmpty())
        return {};
    const double w = textWidth(m_text) + 2 * capsulePadding;
    const double h = QFontMetricsF(hintFont()).height() + 8;
    return {m_center.x() - w / 2, m_center.y() - h / 2, w, h};
}

void HintPill::refresh()
{
    if (!m_model)
        return;
    const QString text = HintPill::text(*m_model);
    if (text == m_text)
        return;
    m_previous = m_text;
    // The line going away is kept only where it can be seen fading.
    m_previousImage = isVisible() && m_opacity > 0.001 ? textImage() : QImage();
    m_text = text;
    m_textImage = QImage();
    m_textStale = true;
    m_change.setValue(0);
    m_change.animateTo(1, textSpring);
    m_ticker.start();
    update();
    Q_EMIT textChanged();
}

const QImage& HintPill::textImage()
{
    if (m_textStale) {
        m_textImage = render(m_text);
        m_textStale = false;
    }
    return m_textImage;
}

QImage HintPill::render(const QString& text) const
{
    // The text with its two shadows, drawn once per text.
    if (text.isEmpty())
        return {};
    const QFont font = hintFont();
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, maximumWidth);
    const qreal dpr = devicePixelRatioF();
    const QSizeF size(metrics.horizontalAdvance(shown) + 2 * margin, metrics.height() + 2 * margin);
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Thin glyph shadows alone wash out over a white window seen through the compositor: a soft shade under the
    // whole line keeps it readable on any background (over the dark glass it only deepens the glass).
    QPainterPath shade;
    const QRectF line(margin - 6, margin - 1, metrics.horizontalAdvance(shown) + 12, metrics.height() + 2);
    shade.addRoundedRect(line, line.height() / 2, line.height() / 2);
    SoftShadow::draw(painter, shade, QuickLook::black(0.55), 8);
    QPainterPath glyphs;
    glyphs.addText(QPointF(margin, margin + metrics.ascent()), font, shown);
    SoftShadow::draw(painter, glyphs, QuickLook::black(0.9), 3);
    SoftShadow::draw(painter, glyphs, QuickLook::black(0.6), 8);
    painter.setFont(font);
    painter.setPen(QuickLook::white(0.85));
    painter.drawText(QPointF(margin, margin + metrics.ascent()), shown);
    return image;
}

bool HintPill::frame(double seconds)
{
    const bool moving = m_change.advance(seconds);
    update();
    return moving;
}

void HintPill::finishAnimations()
{
    m_change.finish();
    update();
}

void HintPill::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0.001)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    if (m_backed && !m_text.isEmpty()) {
        const QRectF box = capsule().translated(-QPointF(pos()));
        QPainterPath path;
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        Glass::paint(painter, path, false);
    }
    const double change = std::clamp(m_change.value(), 0.0, 1.0);
    const auto draw = [&](const QImage& image, double opacity) {
        if (image.isNull() || opacity <= 0.001)
            return;
        painter.setOpacity(m_opacity * opacity);
        const QSizeF size = image.deviceIndependentSize();
        painter.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), image);
    };
    draw(m_previousImage, 1 - change);
    draw(textImage(), change);
}

} // namespace morphlane
