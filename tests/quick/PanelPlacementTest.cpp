#include "PanelPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace morphlane;
using namespace morphlane::PanelPlacement;

namespace {

// A 1280 × 800 screen with a 30-high panel at the top.
const Screen laptop{QRectF(0, 0, 1280, 800), QRectF(0, 30, 1280, 770)};
const QSizeF ring(312, 380);
const QRectF previous(11, 22, 33, 44);

struct Case {
    std::string name;
    QSizeF size;
    bool pill;
    QPointF pointer;
    std::optional<Screen> screen;
    QRectF frame;
    std::optional<QPointF> warp;
};

} // namespace

TEST(PanelPlacement, RingAndPillNearEveryEdge)
{
    const Screen shortScreen{QRectF(0, 0, 1280, 300), QRectF(0, 30, 1280, 270)};
    const Case cases[] = {
        {"ring in the middle stays centred on the pointer", ring, false, {640, 400}, laptop, {484, 210, 312, 380}, {}},
        {"ring in the top left corner", ring, false, {10, 40}, laptop, {4, 34, 312, 380}, QPointF(160, 224)},
        {"ring in the bottom right corner", ring, false, {1275, 795}, laptop, {964, 416, 312, 380}, QPointF(1120, 606)},
        {"ring at the left edge", ring, false, {0, 400}, laptop, {4, 210, 312, 380}, QPointF(160, 400)},
        {"ring under the top panel", ring, false, {640, 5}, laptop, {484, 34, 312, 380}, QPointF(640, 224)},
        {"ring pushed 1.5 in keeps the pointer", ring, false, {158.5, 224}, laptop, {4, 34, 312, 380}, {}},
        {"ring pushed exactly 2 in keeps the pointer", ring, false, {158, 224}, laptop, {4, 34, 312, 380}, {}},
        {"ring pushed 2.5 in moves the pointer",
         ring,
         false,
         {157.5, 224},
         laptop,
         {4, 34, 312, 380},
         QPointF(160, 224)},
        {"ring taller than the frame: the bottom bound wins",
         ring,
         false,
         {640, 150},
         shortScreen,
         {484, -84, 312, 380},
         QPointF(640, 106)},
        {"pill above the pointer", {200, 56}, true, {640, 400}, laptop, {500, 320, 280, 56}, {}},
        {"wide pill keeps its width", {420, 40}, true, {640, 400}, laptop, {430, 320, 420, 56}, {}},
        {"pill exactly 8 under the top stays above", {280, 56}, true, {640, 118}, laptop, {500, 38, 280, 56}, {}},
        {"pill with less room moves below", {280, 56}, true, {640, 117}, laptop, {500, 141, 280, 56}, {}},
        {"pill at the top edge opens below", {280, 56}, true, {640, 0}, laptop, {500, 34, 280, 56}, {}},
        {"pill in the bottom right corner", {280, 56}, true, {1279, 799}, laptop, {996, 719, 280, 56}, {}},
        {"pill in the top left corner", {280, 56}, true, {0, 31}, laptop, {4, 55, 280, 56}, {}},
        {"no screen: frame and pointer stay", ring, false, {640, 400}, std::nullopt, previous, {}},
        {"no screen for the pill either", {280, 56}, true, {640, 400}, std::nullopt, previous, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement placement = place(panelSize(c.size, c.pill), c.pill, c.pointer, c.screen, previous);
        EXPECT_EQ(placement.frame, c.frame);
        EXPECT_EQ(placement.warpTo, c.warp);
    }
}

TEST(PanelPlacement, PillIsAtLeast280WideAndAlways56High)
{
    EXPECT_EQ(panelSize({120, 30}, true), QSizeF(280, 56));
    EXPECT_EQ(panelSize({280, 56}, true), QSizeF(280, 56));
    EXPECT_EQ(panelSize({281.5, 70}, true), QSizeF(281.5, 56));
    // The ring keeps its fitting size.
    EXPECT_EQ(panelSize({313.1, 381.1}, false), QSizeF(313.1, 381.1));
}

TEST(PanelPlacement, ScreenIsTheOneUnderThePointerElseThePrimary)
{
    const Screen left{QRectF(0, 0, 1280, 800), QRectF(0, 30, 1280, 770)};
    const Screen right{QRectF(1280, 0, 1920, 1080), QRectF(1280, 0, 1920, 1040)};
    const std::vector<Screen> screens{left, right};
    struct ScreenCase {
        QPointF pointer;
        std::optional<Screen> primary;
        std::optional<QRectF> frame;
    };
    const ScreenCase cases[] = {
        {{0, 0}, right, left.frame},
        {{1279.5, 799}, right, left.frame},
        // The shared edge belongs to the screen on the right.
        {{1280, 500}, left, right.frame},
        {{3199, 1079}, left, right.frame},
        // Below the short screen, on no screen: the primary one.
        {{100, 900}, right, right.frame},
        {{-5, -5}, left, left.frame},
        {{-5, -5}, std::nullopt, std::nullopt},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x() << ", " << c.pointer.y());
        const auto screen = screenAt(c.pointer, screens, c.primary);
        ASSERT_EQ(screen.has_value(), c.frame.has_value());
        if (screen) {
            EXPECT_EQ(screen->frame, *c.frame);
        }
    }
    EXPECT_FALSE(screenAt({10, 10}, {}, std::nullopt));
}
