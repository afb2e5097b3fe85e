// Where two frames of the guide differ: what the window repaints on screen.
#include "FrameDiff.h"

#include <gtest/gtest.h>

namespace morphlane {
namespace {

QImage frame(QSize size, double ratio = 1)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

TEST(FrameDiff, FindsTheChangedPixelsBandByBand)
{
    struct Case {
        const char* name;
        std::vector<QPoint> changed; // device pixels set to white in the second frame
        QRegion expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, QRegion()},
        {"one pixel", {{10, 5}}, QRegion(10, 5, 1, 1)},
        {"the first and last pixel", {{0, 0}, {199, 99}}, QRegion(0, 0, 1, 1) + QRegion(199, 99, 1, 1)},
        // Two pixels in one band give one rectangle spanning both.
        {"one band", {{20, 3}, {40, 10}}, QRegion(QRect(QPoint(20, 3), QPoint(40, 10)))},
        // Pixels in two bands give two rectangles, not the rectangle around both.
        {"two bands", {{20, 3}, {150, 70}}, QRegion(20, 3, 1, 1) + QRegion(150, 70, 1, 1)},
    };
    for (const Case& c : cases) {
        QImage before = frame({200, 100});
        QImage after = before.copy();
        for (const QPoint& p : c.changed)
            after.setPixel(p, 0xffffffff);
        EXPECT_EQ(FrameDiff::changed(before, after), c.expected) << c.name;
    }
}

TEST(FrameDiff, FramesThatCannotBeComparedDifferEverywhere)
{
    const QImage after = frame({64, 48});
    EXPECT_EQ(FrameDiff::changed(QImage(), after), QRegion(0, 0, 64, 48));
    EXPECT_EQ(FrameDiff::changed(frame({32, 48}), after), QRegion(0, 0, 64, 48));
    EXPECT_TRUE(FrameDiff::changed(after, QImage()).isEmpty());
}

TEST(FrameDiff, AnswersInLogicalPixels)
{
    // At twice the pixels, device pixel (11, 11) lies in logical pixel (5, 5).
    const QImage before = frame({200, 200}, 2);
    QImage after = before.copy();
    after.setPixel(11, 11, 0xffffffff);
    EXPECT_EQ(FrameDiff::changed(before, after), QRegion(5, 5, 1, 1));
}

} // namespace
} // namespace morphlane
