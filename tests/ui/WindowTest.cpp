// The translucent backdrop and the background drag on a real X server with a window manager, with and without a
// compositing manager (xcompmgr, started by the test).
#include "AnimatedWidget.h"
#include "GallerySupport.h"
#include "X11Probe.h"

#include "platform/Platform.h"
#include "platform/WindowSystem.h"
#include "ui/LookGeometry.h"
#include "ui/VisualEffectBackground.h"
#include "ui/WindowConfigurator.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace morphlane {
namespace {

using test::Compositor;
using test::near;
using test::waitUntil;

WindowSystem& windows()
{
    return Platform::instance().windowSystem();
}

// An opaque red window: what lies behind the backdrop.
std::unique_ptr<QWidget> redWindow(const QRect& geometry)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    window->setPalette(red);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
    return window;
}

// A frameless translucent window whose backdrop is a circle filling it.
struct GlassWindow {
    std::unique_ptr<QWidget> window;
    VisualEffectBackground* backdrop = nullptr;
};

GlassWindow glassWindow(const QRect& geometry, Material material)
{
    GlassWindow glass{std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint), nullptr};
    VisualEffectBackground::makeTranslucent(glass.window.get());
    glass.window->setGeometry(geometry);
    glass.backdrop = new VisualEffectBackground(material, glass.window.get());
    glass.backdrop->setGeometry(0, 0, geometry.width(), geometry.height());
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, geometry.width(), geometry.height()));
    glass.backdrop->setShape(circle);
    glass.window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(glass.window.get(), 20000));
    return glass;
}

// The screen as the user sees it, after the compositor has had time to draw.
QImage screenAt(const QRect& area, const QString& name)
{
    test::settle(400);
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    test::keep(image, name);
    return image;
}

bool hasBlurHint(QWindow* window)
{
    return test::hasCardinalProperty(window->winId(), "_KDE_NET_WM_BLUR_BEHIND_REGION");
}

const QRect area(200, 150, 240, 240);

TEST(VisualEffectBackgroundWindow, WithoutACompositorItIsOpaqueAndCutToItsShape)
{
    ASSERT_FALSE(windows().hasCompositor());
    const auto behind = redWindow(area.adjusted(-40, -40, 40, 40));
    const GlassWindow glass = glassWindow(area, Material::hudWindow);
    EXPECT_FALSE(glass.backdrop->isComposited());
    EXPECT_FALSE(glass.window->windowHandle()->mask().isEmpty());
    const QImage screen = screenAt(area, QStringLiteral("backdrop-no-compositor"));
    // Inside: the opaque dark fill. The corners, outside the circle: the red window, not black.
    EXPECT_TRUE(near(test::at(screen, 120, 120), look::backdropFill(Material::hudWindow, false, true), 2))
        << test::at(screen, 120, 120);
    for (const QPoint corner : {QPoint(3, 3), QPoint(236, 3), QPoint(3, 236), QPoint(236, 236)})
        EXPECT_EQ(test::at(screen, corner.x(), corner.y()), QColor(Qt::red)) << corner.x() << "," << corner.y();
    EXPECT_FALSE(hasBlurHint(glass.window->windowHandle()));
}

TEST(VisualEffectBackgroundWindow, WithACompositorItIsTranslucentAndAsksForBlur)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.running()) << "xcompmgr did not start";
    const auto behind = redWindow(area.adjusted(-40, -40, 40, 40));
    const GlassWindow glass = glassWindow(area, Material::hudWindow);
    EXPECT_TRUE(glass.backdrop->isComposited());
    EXPECT_TRUE(glass.window->windowHandle()->mask().isEmpty());
    EXPECT_TRUE(hasBlurHint(glass.window->windowHandle()));
    const QImage screen = screenAt(area, QStringLiteral("backdrop-compositor"));
    // Inside: the dark fill with the red shining through. Corners: red.
    const QColor fill = look::backdropFill(Material::hudWindow, true, true);
    const qreal alpha = fill.alphaF();
    const QColor expected(static_cast<int>(fill.red() * alpha + 255 * (1 - alpha)),
                          static_cast<int>(fill.green() * alpha), static_cast<int>(fill.blue() * alpha));
    EXPECT_TRUE(near(test::at(screen, 120, 120), expected, 6)) << test::at(screen, 120, 120) << " " << expected;
    for (const QPoint corner : {QPoint(3, 3), QPoint(236, 236)})
        EXPECT_EQ(test::at(screen, corner.x(), corner.y()), QColor(Qt::red)) << corner.x() << "," << corner.y();
}

TEST(VisualEffectBackgroundWindow, TheWindowBackdropDimsWhileInactiveTheGlassDoesNot)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.running()) << "xcompmgr did not start";
    const auto behind = redWindow(QRect(100, 100, 600, 300));
    const GlassWindow glass = glassWindow(QRect(140, 140, 200, 200), Material::hudWindow);
    const GlassWindow plain = glassWindow(QRect(400, 140, 200, 200), Material::underWindowBackground);
    plain.window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return plain.window->isActiveWindow(); }));
    const QImage active = screenAt(QRect(400, 140, 200, 200), QStringLiteral("backdrop-window-active"));
    EXPECT_GT(test::at(active, 100, 100).red(), 60) << "translucent while active";
    EXPECT_TRUE(hasBlurHint(plain.window->windowHandle()));

    // Another window, away from the two, takes the focus.
    const auto other = redWindow(QRect(900, 500, 100, 100));
    other->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other->isActiveWindow(); }));
    const QImage inactive = screenAt(QRect(400, 140, 200, 200), QStringLiteral("backdrop-window-inactive"));
    EXPECT_TRUE(near(test::at(inactive, 100, 100), look::backdropFill(Material::underWindowBackground, true, false), 2))
        << test::at(inactive, 100, 100);
    EXPECT_FALSE(hasBlurHint(plain.window->windowHandle()));
    const QImage glassInactive = screenAt(QRect(140, 140, 200, 200), QStringLiteral("backdrop-glass-inactive"));
    EXPECT_GT(test::at(glassInactive, 100, 100).red(), 60) << "the glass stays translucent";
    EXPECT_TRUE(hasBlurHint(glass.window->windowHandle()));
}

TEST(WindowConfiguratorWindow, DraggingTheBackgroundMovesTheWindowButNotThroughAButton)
{
    QWidget window;
    window.setGeometry(300, 200, 320, 200);
    auto* label = new QLabel(QStringLiteral("Drag me"), &window);
    label->setGeometry(10, 10, 120, 30);
    auto* button = new QPushButton(QStringLiteral("Stay"), &window);
    button->setGeometry(200, 140, 100, 40);
    // Anywhere inside the window; it stays invisible.
    auto* configurator = new WindowConfigurator(label);
    EXPECT_EQ(configurator->size(), QSize(0, 0));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    test::settle(200);

    const auto run = [](const QStringList& arguments) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10000);
        test::settle(60);
    };
    const auto drag = [&run](QPoint from, QPoint by) {
        run({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        run({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 5; ++step) {
            const QPoint at = from + by * step / 5;
            run({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        }
        run({QStringLiteral("mouseup"), QStringLiteral("1")});
    };

    // A press on the button is the button's: the window stays.
    const QPoint before = window.geometry().topLeft();
    drag(window.mapToGlobal(QPoint(250, 160)), QPoint(60, 40));
    test::settle(300);
    EXPECT_EQ(window.geometry().topLeft(), before);

    // A press on the label (which takes no clicks) or the bare background moves it, from the moment the pointer
    // has gone past the drag distance (the first of the drag's five steps) on.
    drag(window.mapToGlobal(QPoint(40, 20)), QPoint(80, 60));
    EXPECT_TRUE(waitUntil([&] { return window.geometry().topLeft() == before + QPoint(64, 48); }, 5000))
        << window.geometry().x() << "," << window.geometry().y();

    // A click that presses and releases at once leaves the window in place, also when the pointer moves on
    // afterwards: the window manager was never asked to move it, so it is not left moving it.
    const QPoint clicked = window.geometry().topLeft();
    const QPoint background = window.mapToGlobal(QPoint(150, 100));
    run({QStringLiteral("mousemove"), QString::number(background.x()), QString::number(background.y())});
    run({QStringLiteral("click"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step)
        run({QStringLiteral("mousemove"), QString::number(background.x() + 15 * step),
             QString::number(background.y() + 10 * step)});
    test::settle(300);
    EXPECT_EQ(window.geometry().topLeft(), clicked);
    // A press moved less than the drag distance is a click too.
    drag(background, QPoint(3, 2));
    test::settle(300);
    EXPECT_EQ(window.geometry().topLeft(), clicked);

    // The configurator going away changes nothing.
    delete configurator;
    const QPoint moved = window.geometry().topLeft();
    drag(window.mapToGlobal(QPoint(150, 100)), QPoint(-50, 30));
    EXPECT_TRUE(waitUntil([&] { return window.geometry().topLeft() == moved + QPoint(-40, 24); }, 5000))
        << window.geometry().x() << "," << window.geometry().y();
}

// A window that animates while shown, as the drop window does.
struct AnimatedWindow final : test::AnimatedWidget {
    AnimatedWindow()
        : test::AnimatedWidget(nullptr)
    {
        setGeometry(300, 200, 200, 120);
    }
};

/// `window` shown, exposed and painting.
bool showsPainting(AnimatedWindow& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 20000))
        return false;
    const int paints = window.paints;
    return waitUntil([&] { return window.paints > paints + 2; }, 10000);
}

/// Hides `window` waiting for the answer to its last frame; `hidden` counts the hides.
void hideWaiting(QWidget& window, int& hidden)
{
    detail::hideAfterLastFrame(
        &window, [&hidden] { ++hidden; }, true);
}

// The hide that waits for the compositor's answer to the last frame, of a window shown and painting.
class LastFrameHideWindow : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(showsPainting(window)); }

    AnimatedWindow window;
    int hidden = 0;
};

// The window paints nothing more, goes at the platform window's next update request, and paints again when shown
// again (its repaints were held back, not lost). Each `hidden` action runs once, also that of a second close during
// the wait.
TEST_F(LastFrameHideWindow, TheWindowStopsPaintingGoesAtTheNextUpdateRequestAndPaintsWhenShownAgain)
{
    int hiddenAgain = 0;
    hideWaiting(window, hidden);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(hidden, 0);
    const int paints = window.paints;
    hideWaiting(window, hiddenAgain);
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }, 10000));
    EXPECT_EQ(window.paints, paints) << "painted while waiting for the last frame's answer";
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(hiddenAgain, 1);
    test::settle(100);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(showsPainting(window)) << "shown again, the window never painted";
}

// Brought to the front while the hide waits (the drop window asked for again): it stays, paints on, and a close later
// still hides it.
TEST_F(LastFrameHideWindow, BroughtToTheFrontWhileTheHideWaitsTheWindowStaysAndPaints)
{
    hideWaiting(window, hidden);
    bringToFront(&window);
    const int paints = window.paints;
    // Longer than the hide waits for an answer that never comes.
    test::settle(1000);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(window.paints, paints + 2) << "the window's repaints stayed held back";

    hideWaiting(window, hidden);
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }, 10000));
    EXPECT_EQ(hidden, 1);
}

// A compositor that never answers the last frame (the window covered): the window still goes, a moment later.
TEST_F(LastFrameHideWindow, WithoutAnAnswerTheWindowStillGoes)
{
    hideWaiting(window, hidden);
    // Installed last, it sees the platform window's update requests first and keeps them.
    struct Unanswered final : QObject {
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }
    } unanswered;
    window.windowHandle()->installEventFilter(&unanswered);
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }, 10000));
    EXPECT_EQ(hidden, 1);
}

// Where nothing is waited for (not Wayland), or the compositor never shows the window (the quick panel drawn on an
// overlay), the hide is at once.
TEST(LastFrameHide, AWindowNotWaitedForGoesAtOnce)
{
    for (const bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen ? "shown, not waited for" : "not shown on the screen");
        AnimatedWindow window;
        window.setAttribute(Qt::WA_DontShowOnScreen, !onScreen);
        window.show();
        ASSERT_TRUE(window.windowHandle());
        int hidden = 0;
        detail::hideAfterLastFrame(
            &window, [&] { ++hidden; }, !onScreen);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(hidden, 1);
    }
}

} // namespace
} // namespace morphlane
