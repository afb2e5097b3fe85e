#include "app/ContentView.h"

#include "DropLook.h"
#include "FilesAndFoldersDialog.h"
#include "app/Preferences.h"
#include "platform/UriList.h"
#include "ui/Brand.h"
#include "ui/LookGeometry.h"
#include "ui/OnboardingKeycap.h"
#include "ui/ShadowCache.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace morphlane {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");

QFont systemFont(qreal pixels, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

// A filled circle of `diameter` blurred with `blurRadius`. It is all blur, so it is drawn small, blurred and
// scaled up once to the display's pixels; every frame then only copies it. Made once per colour and pixel ratio.
struct Glow {
    QImage image;
    qreal side = 0;
    qreal devicePixelRatio = 0;
};

Glow makeGlow(const QColor& color, qreal diameter, qreal blurRadius, qreal devicePixelRatio)
{
    constexpr qreal scale = 0.25;
    const qreal margin = 1.6 * blurRadius;
    const int small = static_cast<int>(std::ceil((diameter + 2 * margin) * scale));
    QImage image(small, small, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const qreal d = diameter * scale;
        painter.drawEllipse(QRectF((small - d) / 2, (small - d) / 2, d, d));
    }
    ShadowCache::blur(image, blurRadius / 2 * scale);
    Glow glow;
    glow.side = small / scale;
    glow.devicePixelRatio = devicePixelRatio;
    const int pixels = static_cast<int>(std::lround(glow.side * devicePixelRatio));
    glow.image = image.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    glow.image.setDevicePixelRatio(devicePixelRatio);
    return glow;
}

const Glow& violetGlow(qreal devicePixelRatio)
{
    static Glow glow;
    if (glow.devicePixelRatio != devicePixelRatio)
        glow = makeGlow(QColor::fromRgbF(0.62f, 0.38f, 1.0f), 320, 110, devicePixelRatio);
    return glow;
}

const Glow& blueGlow(qreal devicePixelRatio)
{
    static Glow glow;
    if (glow.devicePixelRatio != devicePixelRatio)
        glow = makeGlow(QColor::fromRgbF(0.22f, 0.52f, 1.0f), 300, 110, devicePixelRatio);
    return glow;
}

void paintGlow(QPainter& painter, const Glow& glow, const QPointF& centre, qreal opacity)
{
    // On whole device pixels, so that the copy needs no resampling; the glows move a few pixels a second.
    const qreal dpr = glow.devicePixelRatio;
    const QPointF corner(std::round((centre.x() - glow.side / 2) * dpr) / dpr,
                         std::round((centre.y() - glow.side / 2) * dpr) / dpr);
    painter.setOpacity(opacity);
    painter.drawImage(corner, glow.image);
    painter.setOpacity(1);
}

// A circle of `diameter` centred on `centre` with a soft shadow of `blurRadius` in `shadow`.
void paintShadowedCircle(QPainter& painter, const QPointF& centre, qreal diameter, const QColor& fill, qreal blurRadius,
                         const QColor& shadow, qreal opacity)
{
    if (opacity <= 0)
        return;
    const QPixmap blurred = ShadowCache::roundedRect({diameter, diameter}, diameter / 2, blurRadius, shadow,
                                                     painter.device()->devicePixelRatioF());
    const qreal margin = std::ceil(blurRadius);
    painter.setOpacity(opacity);
    painter.drawPixmap(QPointF(centre.x() - diameter / 2 - margin, centre.y() - diameter / 2 - margin), blurred);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    painter.setOpacity(1);
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

} // namespace

struct ContentView::Motion {
    droplook::Spring spring;
    qreal phase = 0; // the ring's turn, in radians
    qreal lastTick = 0;
};

ContentView::ContentView(Preferences& prefs, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_motion(std::make_unique<Motion>())
    , m_chooser(&ContentView::chooseInDialog)
{
    m_start.start();
    setFixedSize(static_cast<int>(droplook::windowWidth), static_cast<int>(droplook::windowHeight));
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen && screen->refreshRate() >= 30 ? screen->refreshRate() : 60;
    m_frames.setInterval(static_cast<int>(std::lround(1000 / rate)));
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &ContentView::tick);
    connect(&m_prefs, &Preferences::shortcutChanged, this, qOverload<>(&QWidget::update));
}

ContentView::~ContentView() = default;

void ContentView::setFilesHandler(std::function<void(const Files&)> handler)
{
    m_filesHandler = std::move(handler);
}

void ContentView::setChooser(Chooser chooser)
{
    m_chooser = chooser ? std::move(chooser) : Chooser(&ContentView::chooseInDialog);
}

ContentView::Files ContentView::chooseInDialog(QWidget* parent)
{
    return FilesAndFoldersDialog::choose(parent, QStringLiteral("Convert"));
}

void ContentView::choose()
{
    if (QWidget* top = window())
        top->activateWindow();
    const Files chosen = m_chooser(this);
    if (!chosen.empty())
        handOver(chosen);
}

qreal ContentView::highlight() const
{
    return m_motion->spring.value;
}

qreal ContentView::elapsed() const
{
    return m_start.nsecsElapsed() / 1e9;
}

QRectF ContentView::cardRect() const
{
    return droplook::cardRect(droplook::hintRowHeightFor(hintLine()));
}

QFont ContentView::hintFont()
{
    return systemFont(12.5);
}

look::KeycapLineLayout ContentView::hintLine() const
{
    const QFontMetricsF metrics(hintFont());
    const Shortcut& shortcut = m_prefs.shortcut();
    return droplook::hintLine(QSizeF(metrics.horizontalAdvance(droplook::hint(shortcut)), metrics.height()),
                              shortcut.keys());
}

void ContentView::handOver(const Files& files)
{
    if (m_filesHandler)
        m_filesHandler(files);
}

void ContentView::setTargeted(bool targeted)
{
    if (m_isTargeted == targeted)
        return;
    m_isTargeted = targeted;
    m_motion->spring.target = targeted ? 1 : 0;
    update();
}

void ContentView::tick()
{
    const qreal now = elapsed();
    const qreal dt = std::clamp<qreal>(now - m_motion->lastTick, 0, 0.1);
    m_motion->lastTick = now;
    // The ring's turn is integrated, so that a change of speed never makes it jump.
    m_motion->phase += droplook::ringSpeed(m_motion->spring.value) * dt;
    m_motion->spring.step(dt);
    update();
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The clock ran on while the view was hidden: the ring takes up the turn it would have made meanwhile.
    const qreal now = elapsed();
    m_motion->phase += droplook::ringSpeed(m_motion->spring.value) * (now - m_motion->lastTick);
    m_motion->lastTick = now;
    m_frames.start();
}

void ContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

bool ContentView::onCard(const QPointF& position) const
{
    const QRectF card = cardRect();
    const qreal scale = droplook::cardScale(m_motion->spring.value);
    const QPointF centre = card.center();
    const QPointF local = centre + (position - centre) / scale;
    QPainterPath shape;
    shape.addRoundedRect(card, droplook::cardCornerRadius, droplook::cardCornerRadius);
    return shape.contains(local);
}

void ContentView::mousePressEvent(QMouseEvent* event)
{
    // A press beside the card is the window's background: it moves the window.
    m_pressedOnCard = event->button() == Qt::LeftButton && onCard(event->position());
    if (m_pressedOnCard)
        event->accept();
    else
        event->ignore();
}

void ContentView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressedOnCard && event->button() == Qt::LeftButton && onCard(event->position());
    m_pressedOnCard = false;
    if (click)
        choose();
}

void ContentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(uriListType))
        return event->ignore();
    event->acceptProposedAction();
    setTargeted(true);
}

void ContentView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(uriListType))
        event->acceptProposedAction();
}

void ContentView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void ContentView::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    if (!event->mimeData()->hasFormat(uriListType))
        return event->ignore();
    event->acceptProposedAction();
    // Lines that name no local file are skipped; the rest keep their order.
    const QByteArray body = event->mimeData()->data(uriListType);
    Files files = pathsFromUriList(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (files.empty())
        return;
    // The drop is answered first; the files are handed over once the drag machinery is done.
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)] { handOver(files); }, Qt::QueuedConnection);
}

void ContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal t = elapsed();
    const qreal progress = m_motion->spring.value;
    paintBackdrop(painter, t, progress);
    paintCard(painter, t, progress);
    paintHint(painter);
}

void ContentView::paintBackdrop(QPainter& painter, qreal t, qreal progress)
{
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.6f));
    const QPointF centre = QRectF(rect()).center();
    const qreal dpr = painter.device()->devicePixelRatioF();
    paintGlow(painter, violetGlow(dpr), centre + droplook::violetGlowOffset(t), droplook::mix(0.28, 0.5, progress));
    paintGlow(painter, blueGlow(dpr), centre + droplook::blueGlowOffset(t), droplook::mix(0.22, 0.45, progress));
}

void ContentView::paintCard(QPainter& painter, qreal t, qreal progress)
{
    const QRectF card = cardRect();
    const qreal scale = droplook::cardScale(progress);
    painter.save();
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());

    painter.setPen(Qt::NoPen);
    painter.setBrush(white(droplook::mix(0.035, 0.08, progress)));
    painter.drawRoundedRect(card, droplook::cardCornerRadius, droplook::cardCornerRadius);

    // The dashed border lies inside the card's edge; Qt counts dashes in pen widths.
    constexpr qreal lineWidth = 1.5;
    QPen border(white(droplook::mix(0.14, 0.5, progress)), lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    border.setDashPattern({8 / lineWidth, 7 / lineWidth});
    border.setDashOffset(droplook::dashPhase(m_isTargeted, t) / lineWidth);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), droplook::cardCornerRadius - inset,
                            droplook::cardCornerRadius - inset);

    // The ring and the texts, as one centred column.
    const QFont titleFont = systemFont(24, true);
    const QFont subtitleFont = systemFont(13);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    constexpr qreal ringHeight = 130;
    const qreal columnHeight = ringHeight + 16 + titleHeight + 6 + subtitleHeight;
    const qreal top = card.center().y() - columnHeight / 2;
    paintRing(painter, {card.center().x(), top + ringHeight / 2}, progress);

    // The texts cross-fade between the two states.
    const qreal fade = std::clamp<qreal>(progress, 0, 1);
    const QRectF titleRect(card.left(), top + ringHeight + 16, card.width(), titleHeight);
    const QRectF subtitleRect(card.left(), titleRect.bottom() + 6, card.width(), subtitleHeight);
    for (const bool targeted : {false, true}) {
        const qreal opacity = targeted ? fade : 1 - fade;
        if (opacity <= 0)
            continue;
        painter.setOpacity(opacity);
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        painter.drawText(titleRect, Qt::AlignCenter, droplook::title(targeted));
        painter.setFont(subtitleFont);
        painter.setPen(white(0.5));
        painter.drawText(subtitleRect, Qt::AlignCenter, droplook::subtitle(targeted));
    }
    painter.setOpacity(1);
    painter.restore();
}

void ContentView::paintRing(QPainter& painter, const QPointF& centre, qreal progress)
{
    const qreal radius = droplook::ringRadius(progress);
    const auto& dots = Brand::dots();
    for (int i = 0; i < 6; ++i) {
        QColor shadow = dots[static_cast<std::size_t>(i)];
        shadow.setAlphaF(0.8f);
        paintShadowedCircle(painter, centre + droplook::ringDotOffset(i, radius, m_motion->phase), 14,
                            dots[static_cast<std::size_t>(i)], 8, shadow, 1);
    }
    // The centre dot's shadow grows with it: the two end states' shadows, blended.
    const qreal diameter = droplook::centreDiameter(progress);
    const qreal mixAmount = std::clamp<qreal>(progress, 0, 1);
    const QColor glow = white(0.6);
    paintShadowedCircle(painter, centre, diameter, Qt::white, 8, glow, 1 - mixAmount);
    paintShadowedCircle(painter, centre, diameter, Qt::white, 18, glow, mixAmount);
}

void ContentView::paintHint(QPainter& painter)
{
    const look::KeycapLineLayout line = hintLine();
    const QRectF row = droplook::hintRowRect(droplook::hintRowHeightFor(line));
    const QPointF origin = row.topLeft() + QPointF(0, (row.height() - line.height) / 2);
    const Shortcut& shortcut = m_prefs.shortcut();
    painter.setFont(hintFont());
    painter.setPen(white(0.55));
    painter.drawText(line.text.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, droplook::hint(shortcut));
    const QStringList keys = shortcut.keys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        OnboardingKeycap::paint(painter, origin + line.caps[static_cast<std::size_t>(i)].topLeft(), keys[i],
                                line.capSize, 0, false);
}

} // namespace morphlane
