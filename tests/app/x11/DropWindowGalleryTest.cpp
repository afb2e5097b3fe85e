// The drop window on a real X server, idle, while a drag of files is over it and after it left, with and without a
// compositing manager: the screen is read where the window lies (with its frame), kept as PNG in the build's
// gallery folder, and checked at a few pixels. A plain window behind it is painted white, then black: a
// translucent window lets the change through, an opaque one does not.
#include "DropLook.h"
#include "DropWindowPicture.h"
#include "GallerySupport.h"
#include "PanelProbe.h"
#include "app/ContentView.h"
#include "app/MainWindowController.h"
#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace morphlane {
namespace {

using test::near;
using test::waitUntil;

class DropWindowGallery : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (composited()) {
            compositor = std::make_unique<test::Compositor>();
            ASSERT_TRUE(compositor->running()) << "xcompmgr did not start";
        }
        behind.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        behind.setAutoFillBackground(true);
        paintBehind(Qt::white);
        behind.setGeometry(QGuiApplication::primaryScreen()->geometry());
        behind.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind, 20000));

        controller.show();
        window = controller.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
        ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow(); }, 10000));
        // The window manager's frame settles first.
        test::settle(300);
    }

    bool composited() const { return GetParam(); }
    QString name(const char* state) const
    {
        return QStringLiteral("drop-window-x11-%1%2")
            .arg(QLatin1String(state), composited() ? QStringLiteral("-composited") : QStringLiteral("-opaque"));
    }

    void paintBehind(const QColor& colour)
    {
        QPalette palette = behind.palette();
        palette.setColor(QPalette::Window, colour);
        behind.setPalette(palette);
        behind.update();
    }

    // What the screen shows of the window and its frame; in window coordinates of the content at `origin`.
    QImage screen(QPoint* origin = nullptr)
    {
        test::settle(150);
        const QRect frame = window->frameGeometry();
        if (origin)
            *origin = window->geometry().topLeft() - frame.topLeft();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage();
    }

    // The content's four corners, two pixels in.
    static std::vector<QPoint> corners(QPoint origin)
    {
        const int w = static_cast<int>(droplook::windowWidth);
        const int h = static_cast<int>(droplook::windowHeight);
        return {origin + QPoint(2, 2), origin + QPoint(w - 3, 2), origin + QPoint(2, h - 3),
                origin + QPoint(w - 3, h - 3)};
    }

    // The ring's centre dot, in a picture whose content starts at `origin`.
    int centreDotHeight(const QImage& image, QPoint origin) const
    {
        return test::centreDotHeight(image, controller.content()->cardRect().translated(origin));
    }

    void target()
    {
        ContentView* content = controller.content();
        data.setData(QStringLiteral("text/uri-list"), QByteArrayLiteral("file:///tmp/a.png\r\n"));
        QDragEnterEvent enter(content->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &enter);
        ASSERT_TRUE(waitUntil([content] { return content->highlight() == 1; }, 5000));
    }

    // Checks the corners of the content as the screen shows them over a white and then a black window behind.
    void checkCorners(const char* state)
    {
        QPoint origin;
        const QImage overWhite = screen(&origin);
        test::keep(overWhite, name(state));
        paintBehind(Qt::black);
        const QImage overBlack = screen();
        paintBehind(Qt::white);
        for (const QPoint& corner : corners(origin)) {
            const QColor white = overWhite.pixelColor(corner);
            const QColor black = overBlack.pixelColor(corner);
            if (composited()) {
                // Translucent: what lies behind shows through, dimmed by the dark backdrop.
                EXPECT_GT(white.lightness(), black.lightness() + 8) << corner.x() << "," << corner.y();
                EXPECT_LT(white.lightness(), 120) << corner.x() << "," << corner.y();
            } else {
                // Opaque, whatever is behind: the window's fill under black 60 % (12, 12, 13) and the glows, never
                // the black of pixels left unpainted.
                EXPECT_TRUE(near(white, black, 2)) << white << " " << black;
                EXPECT_TRUE(white.red() >= 11 && white.green() >= 11 && white.blue() >= 12) << white;
            }
        }
    }

    std::unique_ptr<test::Compositor> compositor;
    QWidget behind;
    MainWindowController controller;
    QWidget* window = nullptr;
    QMimeData data;
    test::PanelProbe probe;
};

TEST_P(DropWindowGallery, IdleAndTargetedOnTheScreen)
{
    EXPECT_EQ(controller.window()->size(), QSize(520, 400));
    const QRect client = probe.geometry(window->winId());
    EXPECT_EQ(client.size(), QSize(520, 400));
    // The window itself is never cut: it is a rectangle under the window manager's frame.
    const std::vector<test::ProbedWindow> own = probe.windowsOf(QCoreApplication::applicationPid());
    const auto it =
        std::find_if(own.begin(), own.end(), [this](const test::ProbedWindow& w) { return w.id == window->winId(); });
    ASSERT_NE(it, own.end());
    EXPECT_FALSE(it->shaped) << it->geometry.x() << "," << it->geometry.y();
    if (composited()) {
        EXPECT_EQ(it->depth, 32);
    }

    checkCorners("idle");
    QPoint origin;
    EXPECT_NEAR(centreDotHeight(screen(&origin), origin), 28, 2);

    target();
    checkCorners("targeted");
    EXPECT_NEAR(centreDotHeight(screen(&origin), origin), 34 * 1.02, 2);

    // The drag leaves without a drop: the screen shows the idle window again.
    ContentView* content = controller.content();
    QDragLeaveEvent leave;
    QApplication::sendEvent(content, &leave);
    ASSERT_TRUE(waitUntil([content] { return content->highlight() == 0; }, 5000));
    checkCorners("left");
    EXPECT_NEAR(centreDotHeight(screen(&origin), origin), 28, 2);
}

TEST_P(DropWindowGallery, TheRingMovesOnTheScreen)
{
    // Two moments of the idle window as the screen shows it: the ring turns, the backdrop around it stays.
    QPoint origin;
    const QImage first = screen(&origin);
    test::settle(400);
    const QImage second = screen();
    test::keep(second, name("ring-later"));
    const QRect card = controller.content()->cardRect().translated(origin).toAlignedRect();
    int moved = 0;
    for (int y = card.top(); y <= card.bottom(); ++y)
        for (int x = card.left(); x <= card.right(); ++x)
            if (!near(first.pixelColor(x, y), second.pixelColor(x, y), 6))
                ++moved;
    EXPECT_GT(moved, 50) << "the ring stood still on the screen";
    // The centre dot lies in the kept picture: the frames that drew only the turning ring left it whole.
    EXPECT_NEAR(centreDotHeight(second, origin), 28, 2);
    // Far from the card (the window's top corners) nothing changes.
    for (const QPoint& corner :
         {origin + QPoint(4, 4), origin + QPoint(static_cast<int>(droplook::windowWidth) - 5, 4)})
        EXPECT_TRUE(near(first.pixelColor(corner), second.pixelColor(corner), 2)) << corner.x() << "," << corner.y();
}

INSTANTIATE_TEST_SUITE_P(Compositor, DropWindowGallery, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("Composited") : std::string("Opaque");
});

} // namespace
} // namespace morphlane
