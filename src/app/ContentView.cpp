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
#include <array>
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

// The two glows, made when first drawn at a pixel ratio and let go when the window is hidden.
Glow& violetGlowSlot()
{
    static Glow glow;
    return glow;
}

Glow& blueGlowSlot()
{
    static Glow glow;
    return glow;
}

const Glow& violetGlow(qreal devicePixelRatio)
{
    Glow& glow = violetGlowSlot();
    if (glow.devicePixelRatio != devicePixelRatio)
        glow = makeGlow(QColor::fromRgbF(0.62f, 0.38f, 1.0f), 320, 110, devicePixelRatio);
    return glow;
}

const Glow& blueGlow(qreal devicePixelRatio)
{
    Glow& glow = blueGlowSlot();
    if (glow.devicePixelRatio != devicePixelRatio)
        glow = makeGlow(QColor::fromRgbF(0.22f, 0.52f, 1.0f), 300, 110, devicePixelRatio);
    return glow;
}

// Where a glow's picture is drawn: on every second device pixel, so that the copy needs no resampling and the
// window is drawn again only when a glow has moved two pixels (a few times a second). A glow is blurred over a
// hundred pixels: a step of two changes no pixel of it by more than one or two levels.
QPoint glowCorner(qreal side, const QPointF& centre, qreal dpr)
{
    constexpr qreal step = 2;
    return {static_cast<int>(step * std::lround((centre.x() - side / 2) * dpr / step)),
            static_cast<int>(step * std::lround((centre.y() - side / 2) * dpr / step))};
}

void paintGlow(QPainter& painter, const Glow& glow, const QPoint& corner, qreal opacity)
{
    const qreal dpr = glow.devicePixelRatio;
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(corner.x() / dpr, corner.y() / dpr), glow.image);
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

// The window's shade, under the glows.
QColor backdropShade()
{
    return QColor::fromRgbF(0, 0, 0, 0.6f);
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

const QFont& titleFont()
{
    static const QFont font = systemFont(24, true);
    return font;
}

const QFont& subtitleFont()
{
    static const QFont font = systemFont(13);
    return font;
}

// The card's centred column: the ring's frame, 130 high, then the title and the subtitle.
struct Column {
    QPointF ringCentre;
    QRectF title;
    QRectF subtitle;
};

Column column(const QRectF& card)
{
    const qreal titleHeight = QFontMetricsF(titleFont()).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont()).height();
    constexpr qreal ringHeight = 130;
    const qreal columnHeight = ringHeight + 16 + titleHeight + 6 + subtitleHeight;
    const qreal top = card.center().y() - columnHeight / 2;
    const QRectF title(card.left(), top + ringHeight + 16, card.width(), titleHeight);
    return {{card.center().x(), top + ringHeight / 2},
            title,
            QRectF(card.left(), title.bottom() + 6, card.width(), subtitleHeight)};
}

} // namespace

struct ContentView::Motion {
    droplook::Spring spring;
    qreal phase = 0; // the ring's turn, in radians
    qreal lastTick = 0;
};

// What the still picture was drawn for: everything but the ring changes with these only.
struct ContentView::StillKey {
    QPoint violet; // the glows' corners in device pixels
    QPoint blue;
    qreal progress = 0;
    qreal dash = 0;
    qreal dpr = 0;

    bool operator==(const StillKey&) const = default;
};

// Everything but the ring (backdrop, glows, card, texts, hint), drawn once and copied into every frame; made again
// when its key changes, let go while the view is hidden. The card with its texts and the hint are kept apart, so
// that a glow's step only copies pictures (no path is filled again).
struct ContentView::Still {
    QImage image;
    StillKey key;
    QImage card;
    StillKey cardKey; // the glows' corners unused
    // Each ring dot with its shadow, drawn once and placed every frame.
    std::array<QImage, 6> dots;
};

ContentView::ContentView(Preferences& prefs, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_motion(std::make_unique<Motion>())
    , m_still(std::make_unique<Still>())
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
    connect(&m_prefs, &Preferences::shortcutChanged, this, [this] {
        m_hintLine.reset();
        m_ringCentre.reset();
        m_still->image = QImage();
        m_still->card = QImage();
        update();
    });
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

QPointF ContentView::ringCentre() const
{
    if (!m_ringCentre)
        m_ringCentre = column(cardRect()).ringCentre;
    return *m_ringCentre;
}

QFont ContentView::hintFont()
{
    return systemFont(12.5);
}

look::KeycapLineLayout ContentView::hintLine() const
{
    if (!m_hintLine) {
        const QFontMetricsF metrics(hintFont());
        const Shortcut& shortcut = m_prefs.shortcut();
        m_hintLine = droplook::hintLine(QSizeF(metrics.horizontalAdvance(droplook::hint(shortcut)), metrics.height()),
                                        shortcut.keys());
    }
    return *m_hintLine;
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
    // Most frames only the ring moves: only its square is drawn again. The rest changes when a glow reaches its
    // next pixel (a few times a second), while the highlight moves and while the dashes march.
    const qreal progress = m_motion->spring.value;
    if (m_still->image.isNull() || stillKeyAt(now, progress) != m_still->key)
        update();
    else
        update(ringBounds(progress));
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
    // A hidden window keeps no pictures: they are made again on the next showing.
    m_hintLine.reset();
    m_ringCentre.reset();
    m_still->image = QImage();
    m_still->card = QImage();
    m_still->dots = {};
    violetGlowSlot() = Glow();
    blueGlowSlot() = Glow();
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

QTransform ContentView::cardTransform(qreal progress) const
{
    const QPointF centre = cardRect().center();
    const qreal scale = droplook::cardScale(progress);
    return QTransform::fromTranslate(centre.x(), centre.y()).scale(scale, scale).translate(-centre.x(), -centre.y());
}

QRect ContentView::ringBounds(qreal progress) const
{
    // The dots and the centre with their shadows (drawn a blur radius beyond each circle), and a pixel for the
    // antialiasing.
    const qreal reach =
        std::max(droplook::ringRadius(progress) + 7 + 8, droplook::centreDiameter(progress) / 2 + 18) + 1;
    const QPointF centre = ringCentre();
    const QRectF square(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
    return cardTransform(progress).mapRect(square).toAlignedRect().adjusted(-1, -1, 1, 1);
}

ContentView::StillKey ContentView::stillKeyAt(qreal t, qreal progress) const
{
    const qreal dpr = devicePixelRatioF();
    const QPointF centre = QRectF(rect()).center();
    return {glowCorner(violetGlow(dpr).side, centre + droplook::violetGlowOffset(t), dpr),
            glowCorner(blueGlow(dpr).side, centre + droplook::blueGlowOffset(t), dpr), progress,
            droplook::dashPhase(m_isTargeted, t), dpr};
}

void ContentView::paintEvent(QPaintEvent*)
{
    // The time of the last frame, so that a frame that draws the ring only keeps the picture it was decided for.
    const qreal t = m_motion->lastTick;
    const qreal progress = m_motion->spring.value;
    const StillKey key = stillKeyAt(t, progress);
    if (m_still->image.isNull() || m_still->key != key) {
        const qreal dpr = devicePixelRatioF();
        const StillKey cardKey{{}, {}, key.progress, key.dash, key.dpr};
        if (m_still->card.isNull() || m_still->cardKey != cardKey) {
            QImage card(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            card.setDevicePixelRatio(dpr);
            card.fill(Qt::transparent);
            QPainter painter(&card);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(cardTransform(progress));
            paintCard(painter, t, progress);
            painter.resetTransform();
            paintHint(painter);
            painter.end();
            m_still->card = std::move(card);
            m_still->cardKey = cardKey;
        }
        QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(backdropShade());
        QPainter still(&image);
        paintBackdrop(still, t, progress);
        still.drawImage(QPointF(0, 0), m_still->card);
        // The centre dot changes with the progress alone, as the picture does, and the ring's dots turn clear of
        // it: drawn in every frame, its anti-aliased fill went to the raster engine's worker threads each time.
        still.setRenderHint(QPainter::Antialiasing);
        still.setRenderHint(QPainter::SmoothPixmapTransform);
        still.setTransform(cardTransform(progress));
        paintCentre(still, ringCentre(), progress);
        still.end();
        m_still->image = std::move(image);
        m_still->key = key;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_still->image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(cardTransform(progress));
    paintRing(painter, ringCentre(), progress);
}

void ContentView::paintBackdrop(QPainter& painter, qreal t, qreal progress)
{
    // The shade under the glows is the picture's fill (backdropShade): filling it again over the window would be
    // a large blend, which the raster engine splits across its worker threads.
    const QPointF centre = QRectF(rect()).center();
    const qreal dpr = painter.device()->devicePixelRatioF();
    const Glow& violet = violetGlow(dpr);
    const Glow& blue = blueGlow(dpr);
    paintGlow(painter, violet, glowCorner(violet.side, centre + droplook::violetGlowOffset(t), dpr),
              droplook::mix(0.28, 0.5, progress));
    paintGlow(painter, blue, glowCorner(blue.side, centre + droplook::blueGlowOffset(t), dpr),
              droplook::mix(0.22, 0.45, progress));
}

void ContentView::paintCard(QPainter& painter, qreal t, qreal progress)
{
    const QRectF card = cardRect();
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

    // The texts under the ring cross-fade between the two states.
    const Column texts = column(card);
    const qreal fade = std::clamp<qreal>(progress, 0, 1);
    for (const bool targeted : {false, true}) {
        const qreal opacity = targeted ? fade : 1 - fade;
        if (opacity <= 0)
            continue;
        painter.setOpacity(opacity);
        painter.setFont(titleFont());
        painter.setPen(Qt::white);
        painter.drawText(texts.title, Qt::AlignCenter, droplook::title(targeted));
        painter.setFont(subtitleFont());
        painter.setPen(white(0.5));
        painter.drawText(texts.subtitle, Qt::AlignCenter, droplook::subtitle(targeted));
    }
    painter.setOpacity(1);
}

void ContentView::paintRing(QPainter& painter, const QPointF& centre, qreal progress)
{
    constexpr qreal dotDiameter = 14;
    constexpr qreal dotBlur = 8;
    constexpr qreal half = dotDiameter / 2 + dotBlur; // the sprite's half side: the dot and its shadow
    const qreal dpr = painter.device()->devicePixelRatioF();
    const qreal radius = droplook::ringRadius(progress);
    const auto& colors = Brand::dots();
    for (std::size_t i = 0; i < 6; ++i) {
        QImage& sprite = m_still->dots[i];
        if (sprite.isNull() || sprite.devicePixelRatio() != dpr) {
            const int side = static_cast<int>(std::ceil(2 * half * dpr));
            sprite = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            sprite.setDevicePixelRatio(dpr);
            sprite.fill(Qt::transparent);
            QPainter dot(&sprite);
            dot.setRenderHint(QPainter::Antialiasing);
            QColor shadow = colors[i];
            shadow.setAlphaF(0.8f);
            paintShadowedCircle(dot, {half, half}, dotDiameter, colors[i], dotBlur, shadow, 1);
        }
        const QPointF at = centre + droplook::ringDotOffset(static_cast<int>(i), radius, m_motion->phase);
        painter.drawImage(at - QPointF(half, half), sprite);
    }
}

void ContentView::paintCentre(QPainter& painter, const QPointF& centre, qreal progress)
{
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
