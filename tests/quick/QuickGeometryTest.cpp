// The ring's and the pill's layout, against the designed numbers.
#include "QuickGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

struct RingCase {
    int choices;
    double radius;
    double width;
    double height;
};

TEST(RingGeometryTest, RadiusDiscAndViewGrowPastEightChoices)
{
    const RingCase cases[] = {
        {0, 94, 312, 380},
        {1, 94, 312, 380},
        {3, 94, 312, 380},
        {8, 94, 312, 380},
        {9, 9 * 66 / (2 * std::numbers::pi), 2 * 9 * 66 / (2 * std::numbers::pi) + 124,
         2 * 9 * 66 / (2 * std::numbers::pi) + 192},
        {12, 12 * 66 / (2 * std::numbers::pi), 2 * 12 * 66 / (2 * std::numbers::pi) + 124,
         2 * 12 * 66 / (2 * std::numbers::pi) + 192},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.choices);
        const RingGeometry ring(c.choices);
        EXPECT_NEAR(ring.radius(), c.radius, 1e-9);
        EXPECT_NEAR(ring.discDiameter(), 2 * c.radius + 76, 1e-9);
        EXPECT_NEAR(ring.size().width(), c.width, 1e-9);
        EXPECT_NEAR(ring.size().height(), c.height, 1e-9);
        EXPECT_NEAR(ring.center().x(), c.width / 2, 1e-9);
        EXPECT_NEAR(ring.center().y(), c.height / 2, 1e-9);
    }
    EXPECT_NEAR(RingGeometry(9).radius(), 94.54, 0.01);
    EXPECT_NEAR(RingGeometry(9).size().width(), 313.1, 0.05);
    EXPECT_NEAR(RingGeometry(9).size().height(), 381.1, 0.05);
    // Past eight, neighbours stand 66 apart along the circle.
    const RingGeometry twelve(12);
    EXPECT_NEAR(2 * std::numbers::pi * twelve.radius() / 12, 66, 1e-9);
}

TEST(RingGeometryTest, ButtonsStartAtTheTopAndGoClockwise)
{
    const RingGeometry three(3);
    EXPECT_NEAR(three.point(0).x(), 156, 0.05);
    EXPECT_NEAR(three.point(0).y(), 96, 0.05);
    EXPECT_NEAR(three.point(1).x(), 237.4, 0.05);
    EXPECT_NEAR(three.point(1).y(), 237, 0.05);
    EXPECT_NEAR(three.point(2).x(), 74.6, 0.05);
    EXPECT_NEAR(three.point(2).y(), 237, 0.05);

    const RingGeometry one(1);
    EXPECT_EQ(one.point(0), QPointF(156, 96));
    const RingGeometry four(4);
    EXPECT_NEAR(four.point(1).x(), 156 + 94, 1e-9);
    EXPECT_NEAR(four.point(1).y(), 190, 1e-9);
}

TEST(RingGeometryTest, CaptionAndHintStandUnderTheCentre)
{
    const RingGeometry three(3);
    EXPECT_EQ(three.captionCenter(), QPointF(156, 190 + 69));
    EXPECT_EQ(three.hintCenter(), QPointF(156, 190 + 94 + 64));
    EXPECT_EQ(three.captionWidth(), 2 * 94 - 30);
}

// A point at `degrees` clockwise from the top, `distance` from the centre.
QPointF at(const RingGeometry& ring, double degrees, double distance)
{
    const double a = degrees * std::numbers::pi / 180;
    return ring.center() + QPointF(distance * std::sin(a), -distance * std::cos(a));
}

struct AimCase {
    int choices;
    double degrees;
    double distance;
    std::optional<int> index;
};

TEST(RingGeometryTest, AimingGoesByTheNearestAngleOutsideTheHub)
{
    const AimCase cases[] = {
        // One choice: anything outside the hub selects it.
        {1, 0, 60, 0},
        {1, 180, 60, 0},
        {1, 270, 200, 0},
        // Four choices: halfway between 0 and 1 goes to 1; just below a full turn to 0.
        {4, 45, 80, 1},
        {4, 44.9, 80, 0},
        {4, 350, 80, 0},
        {4, 359.99, 80, 0},
        {4, 90, 80, 1},
        {4, 180, 80, 2},
        {4, 225, 80, 3},
        {4, 315, 80, 0},
        {3, 120, 50, 1},
        {12, 330, 120, 11},
        // The hub is a dead zone, its edge included.
        {4, 90, 39, std::nullopt},
        {4, 90, 0, std::nullopt},
        {4, 90, 39.01, 1},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choices << " choices at " << c.degrees << "°, " << c.distance);
        const RingGeometry ring(c.choices);
        EXPECT_EQ(ring.aim(at(ring, c.degrees, c.distance)), c.index);
    }
    // Exactly at 45° between buttons 0 and 1, straight from the coordinates.
    const RingGeometry four(4);
    EXPECT_EQ(four.aim(four.center() + QPointF(50, -50)), 1);
}

TEST(RingGeometryTest, HitAreaEndsFourPastTheButtonCentres)
{
    const RingGeometry ring(3);
    EXPECT_TRUE(ring.inHitArea(at(ring, 0, 98)));
    EXPECT_FALSE(ring.inHitArea(at(ring, 0, 98.1)));
    // The outer half of a button lies outside.
    EXPECT_FALSE(ring.inHitArea(at(ring, 0, 94 + 20)));
    EXPECT_TRUE(ring.inDeadZone(ring.center()));
    EXPECT_FALSE(ring.inDeadZone(at(ring, 10, 40)));
}

TEST(PillGeometryTest, RowWidthFromItsParts)
{
    // Leading 36, sentence 200, no button: 2 + 36 + 10 + 200 + 10.
    EXPECT_EQ(PillGeometry::rowWidth(36, 200, std::nullopt), 258);
    // With a button 80 wide: the sentence, 10, at least 6 of space, 10, the button, nothing after it.
    EXPECT_EQ(PillGeometry::rowWidth(36, 200, 80), 2 + 36 + 10 + 200 + 10 + 6 + 10 + 80);
    EXPECT_EQ(PillGeometry::pillWidth(258), 278);
    EXPECT_EQ(PillGeometry::buttonWidth(40), 68);
    EXPECT_EQ(PillGeometry::keycapWidth(8), 26);
    EXPECT_EQ(PillGeometry::keycapWidth(30), 44);
    EXPECT_EQ(PillGeometry::keycapPairWidth(26, 26), 55);
    EXPECT_EQ(PillGeometry::height, 56);
}

} // namespace
} // namespace morphlane
