// The closed-form timelines of the guide's scenes, checked at chosen times without drawing anything.
#include "SceneKit.h"
#include "BlurWords.h"
#include "CinemaBackdrop.h"
#include "ColdOpenScene.h"
#include "ConnectScene.h"
#include "KeysScene.h"
#include "PracticeRing.h"
#include "ProblemScene.h"
#include "ReadyScene.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using namespace SceneKit;
using Practice = OnboardingModel::Practice;

constexpr double eps = 1e-9;

// A disc written pixel by pixel into a frame must look like the disc the raster engine fills: the same edge, anti-
// aliased alike within a few levels, only inside the clip, blended over what is there; and where it cannot be
// written directly (a turned painter, a picture of another format) the painter fills it.
TEST(SceneDiscs, FillDiscMatchesTheRasterEnginesDisc)
{
    struct Case {
        const char* name;
        qreal ratio;
        double scale;
        QPointF centre;
        double radius;
        double hole;
        QColor color;
        QRect clip; // empty: none
        double rotation;
        QImage::Format format;
        int tolerance;
    };
    const QColor dark = rgb(0.10, 0.105, 0.118);
    const Case cases[] = {
        {"a plain disc", 1, 1, QPointF(40, 40), 30, 0, dark, {}, 0, QImage::Format_ARGB32_Premultiplied, 32},
        {"scaled, off the pixel grid",
         1,
         1.07,
         QPointF(37.3, 41.6),
         28.4,
         0,
         dark,
         {},
         0,
         QImage::Format_ARGB32_Premultiplied,
         32},
        {"at twice the pixel ratio",
         2,
         1.03,
         QPointF(40.25, 39.5),
         25,
         0,
         formatColor(3),
         {},
         0,
         QImage::Format_ARGB32_Premultiplied,
         32},
        {"a translucent ring",
         1,
         1.05,
         QPointF(40.5, 40.5),
         30,
         29,
         white(0.12),
         {},
         0,
         QImage::Format_ARGB32_Premultiplied,
         8},
        {"a small dot in a band", 1, 1.07, QPointF(40, 30), 11, 0, formatColor(1), QRect(0, 24, 80, 12), 0,
         QImage::Format_ARGB32_Premultiplied, 32},
        {"turned: filled by the painter",
         1,
         1,
         QPointF(40, 40),
         30,
         10,
         dark,
         {},
         30,
         QImage::Format_ARGB32_Premultiplied,
         0},
        {"another format: filled by the painter", 1, 1, QPointF(40, 40), 30, 0, dark, {}, 0, QImage::Format_RGB32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize pixels = (QSizeF(80, 80) * c.ratio).toSize();
        // Over a backdrop half covered, so that blending shows.
        QImage written(pixels, c.format);
        written.setDevicePixelRatio(c.ratio);
        written.fill(Qt::transparent);
        {
            QPainter painter(&written);
            painter.fillRect(QRectF(0, 0, 40, 80), rgb(0.2, 0.3, 0.6, 0.7));
        }
        QImage filled = written;
        const auto draw = [&](QImage& image, bool direct) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            if (!c.clip.isEmpty())
                painter.setClipRect(c.clip);
            painter.translate(40, 40);
            painter.rotate(c.rotation);
            painter.scale(c.scale, c.scale);
            painter.translate(-40, -40);
            painter.setOpacity(0.9);
            if (direct) {
                fillDisc(painter, c.centre, c.radius, c.color, c.hole);
                return;
            }
            QPainterPath shape;
            shape.addEllipse(c.centre, c.radius, c.radius);
            if (c.hole > 0)
                shape.addEllipse(c.centre, c.hole, c.hole);
            painter.fillPath(shape, c.color);
        };
        draw(written, true);
        draw(filled, false);
        int largest = 0;
        long long total = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb a = written.pixel(x, y);
                const QRgb b = filled.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                largest = std::max(largest, d);
                total += d;
            }
        // Edge pixels may round apart by a part of their coverage; a disc misplaced or blended wrongly is far more.
        EXPECT_LE(largest, c.tolerance);
        EXPECT_LT(static_cast<double>(total) / (pixels.width() * pixels.height()), 1.0);
    }
}

TEST(SceneRamps, EndPointsAndShape)
{
    struct Case {
        const char* name;
        double (*ramp)(double, double, double);
    };
    for (const Case& c :
         {Case{"easeOut", easeOutRamp}, Case{"easeInOut", easeInOutRamp}, Case{"backOut", backOutRamp}}) {
        SCOPED_TRACE(c.name);
        // Exactly: scenes test "not started yet" against 0.
        EXPECT_EQ(c.ramp(-5, 1, 2), 0);
        EXPECT_EQ(c.ramp(1, 1, 2), 0);
        EXPECT_EQ(c.ramp(2, 1, 2), 1);
        EXPECT_EQ(c.ramp(50, 1, 2), 1);
    }
    EXPECT_NEAR(easeOutRamp(1.5, 1, 2), 1 - 0.125, eps);
    // Ease-in-out is continuous at the middle.
    EXPECT_NEAR(easeInOutRamp(1.5, 1, 2), 0.5, eps);
    EXPECT_NEAR(easeInOutRamp(1.5 - 1e-7, 1, 2), 0.5, 1e-6);
    EXPECT_NEAR(easeInOutRamp(1.25, 1, 2), 4 * 0.25 * 0.25 * 0.25, eps);
    // Back-out overshoots to about 1.1 near 60 % of the way, then settles.
    double peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, backOutRamp(i / 100.0, 0, 1));
    EXPECT_NEAR(peak, 1.1, 0.01);
    EXPECT_GT(backOutRamp(0.6, 0, 1), 1.09);
    EXPECT_NEAR(fadeOut(3, 2.55, 2.9), 0, eps);
    EXPECT_NEAR(fadeOut(2.55, 2.55, 2.9), 1, eps);
}

TEST(SceneRamps, FormatColoursAreTheSixBrandColours)
{
    const auto& colors = formatColors();
    EXPECT_EQ(colors[0], rgb(1.0, 0.56, 0.18));
    EXPECT_EQ(colors[5], rgb(0.96, 0.27, 0.30));
    EXPECT_EQ(formatColor(13), colors[1]);
}

TEST(SceneDrift, PushesInForTwelveSecondsAndSways)
{
    const Drift start = drift(0);
    EXPECT_NEAR(start.scale, 1, eps);
    EXPECT_NEAR(start.offset.x(), 0, eps);
    EXPECT_NEAR(start.offset.y(), 3, eps);
    EXPECT_NEAR(drift(6).scale, 1.024, eps);
    EXPECT_NEAR(drift(12).scale, 1.048, eps);
    EXPECT_NEAR(drift(40).scale, 1.048, eps);
    EXPECT_NEAR(drift(10).offset.x(), 4 * std::sin(10 / 3.1), eps);
}

TEST(SceneBlurWords, SplitsAtSpacesDroppingEmptyPieces)
{
    EXPECT_EQ(words(QStringLiteral("  Every  file. ")), (QStringList{"Every", "file."}));
    EXPECT_TRUE(words(QString()).isEmpty());
    EXPECT_TRUE(words(QStringLiteral("   ")).isEmpty());
    const BlurWords blank{QStringLiteral("  "), 0, 50, false, 0.12};
    EXPECT_TRUE(blank.rowSize().isEmpty());
}

TEST(SceneBlurWords, EachWordRevealsOverFiftyFiveHundredthsAfterItsStart)
{
    // "One tap." of the opening: at 2.85 s, gap 0.12, size 50.
    const double at = 2.85, gap = 0.12, size = 50;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const WordLook before = wordLook(i, at, gap, size, at - 1);
        EXPECT_EQ(before.opacity, 0);
        EXPECT_NEAR(before.blur, 12, eps);
        EXPECT_NEAR(before.offsetY, 12.5, eps);
        const WordLook atStart = wordLook(i, at, gap, size, at + gap * i);
        EXPECT_EQ(atStart.opacity, 0);
        const WordLook settled = wordLook(i, at, gap, size, at + gap * i + 0.55);
        EXPECT_NEAR(settled.opacity, 1, eps);
        EXPECT_NEAR(settled.blur, 0, eps);
        EXPECT_NEAR(settled.offsetY, 0, eps);
    }
    // The second word lags the first by the gap.
    EXPECT_GT(wordLook(0, at, gap, size, at + 0.3).opacity, wordLook(1, at, gap, size, at + 0.3).opacity);
    EXPECT_NEAR(wordLook(1, at, gap, size, at + 0.3).opacity, easeOutRamp(at + 0.3, at + 0.12, at + 0.67), eps);
    // Serif words are the larger italic design; the row grows with the words.
    const BlurWords sans{QStringLiteral("One tap."), at, size, false, gap};
    const BlurWords serif{QStringLiteral("One tap."), at, size, true, gap};
    EXPECT_TRUE(serif.font().italic());
    EXPECT_EQ(serif.font().pixelSize(), 53);
    EXPECT_FALSE(sans.font().italic());
    const BlurWords longer{QStringLiteral("One tap. More"), at, size, false, gap};
    EXPECT_GT(longer.rowSize().width(), sans.rowSize().width() + 0.24 * size);
}

TEST(SceneTween, SpringsAndCurvesReachTheirTargetWithoutSteps)
{
    EXPECT_EQ(springProgress(0, 0.5, 0.8), 0);
    EXPECT_NEAR(springProgress(5, 0.5, 0.8), 1, 1e-6);
    EXPECT_NEAR(springProgress(5, 0.5, 1.0), 1, 1e-6);
    // An underdamped spring overshoots; a critically damped one never does.
    double under = 0, critical = 0;
    for (int i = 0; i < 200; ++i) {
        under = std::max(under, springProgress(i / 100.0, 0.25, 0.6));
        critical = std::max(critical, springProgress(i / 100.0, 0.25, 1.0));
    }
    EXPECT_GT(under, 1.05);
    EXPECT_LE(critical, 1 + eps);

    Tween tween(0.14);
    tween.animateTo(0.44, 10, Tween::Curve::easeInOut, 0.9);
    EXPECT_NEAR(tween.value(10), 0.14, eps);
    EXPECT_NEAR(tween.value(10.45), 0.29, eps);
    EXPECT_NEAR(tween.value(10.9), 0.44, eps);
    EXPECT_TRUE(tween.moving(10.5));
    EXPECT_FALSE(tween.moving(11));
    // Retargeting mid-way starts from where the value stands.
    tween.animateTo(0.14, 10.45, Tween::Curve::easeOut, 0.5);
    EXPECT_NEAR(tween.value(10.45), 0.29, eps);
    // A delayed start holds the value until the delay has passed.
    Tween delayed(0);
    delayed.animateTo(1, 0, Tween::Curve::spring, 0.4, 0.5, 0.08);
    EXPECT_EQ(delayed.value(0.08), 0);
    EXPECT_GT(delayed.value(0.2), 0);
}

TEST(SceneBackdrop, StrengthByStepAndGrantedCount)
{
    struct Case {
        int step;
        int lit;
        double strength;
    };
    for (const Case& c : {Case{0, 0, 0.26}, Case{1, 0, 0.12}, Case{2, 0, 0.24}, Case{3, 0, 0.14}, Case{3, 1, 0.24},
                          Case{3, 2, 0.34}, Case{3, 3, 0.44}, Case{4, 3, 0.55}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " lit " << c.lit);
        EXPECT_NEAR(CinemaBackdrop::strength(c.step, c.lit), c.strength, eps);
    }
    EXPECT_EQ(CinemaBackdrop::blobColor(2, 1), rgb(0.96, 0.27, 0.30));
    EXPECT_EQ(CinemaBackdrop::blobColor(2, 2), rgb(1.0, 0.56, 0.18));
    EXPECT_EQ(CinemaBackdrop::blobColor(0, 1), rgb(0.62, 0.38, 1.0));
    // Blob 0 circles with a period of 2π · 7 seconds across and stays below the centre on average.
    const QPointF a = CinemaBackdrop::blobOffset(0, 100);
    const QPointF b = CinemaBackdrop::blobOffset(0, 100 + 2 * std::numbers::pi * 7);
    EXPECT_NEAR(a.x(), b.x(), 1e-6);
    EXPECT_NEAR(CinemaBackdrop::blobOffset(1, 0).x(), 230 * std::cos(2.0), eps);
    EXPECT_NEAR(CinemaBackdrop::blobOffset(2, 0).y(), 40 + 150 * std::sin(2.0), eps);
}

TEST(SceneColdOpen, DotsFlyFromTheirWildPointsHome)
{
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Before 1.0 s a dot wanders at its wild point, far out on a flattened ring.
        const QPointF wild = ColdOpenScene::dotWild(i, 0.5);
        EXPECT_NEAR(ColdOpenScene::dotAt(i, 0.5).x(), wild.x(), eps);
        const double r = 230 + (53 * i) % 70;
        const double theta = 2.39 * i + 0.6;
        EXPECT_NEAR(wild.x(), 1.2 * r * std::cos(theta) + 14 * std::sin(0.35 + i), eps);
        EXPECT_NEAR(wild.y(), 0.62 * r * std::sin(theta) + 10 * std::cos(0.3 + i), eps);
        // From 2.0 s it is home, 32.48 from the centre, dot 0 at the top, clockwise.
        const QPointF home = ColdOpenScene::dotAt(i, 2.0);
        EXPECT_NEAR(std::hypot(home.x(), home.y()), 32.48, 1e-6);
        EXPECT_NEAR(home.x(), ColdOpenScene::dotHome(i).x(), eps);
        EXPECT_NEAR(ColdOpenScene::dotAt(i, 7).y(), ColdOpenScene::dotHome(i).y(), eps);
        // Halfway through the flight it is halfway between the two.
        const QPointF mid = ColdOpenScene::dotAt(i, 1.5);
        const QPointF expected = (ColdOpenScene::dotWild(i, 1.5) + ColdOpenScene::dotHome(i)) / 2;
        EXPECT_NEAR(mid.x(), expected.x(), 1e-6);
        EXPECT_NEAR(mid.y(), expected.y(), 1e-6);
    }
    EXPECT_NEAR(ColdOpenScene::dotHome(0).y(), -32.48, 1e-9);
    EXPECT_NEAR(ColdOpenScene::dotHome(1).x(), 32.48 * std::sin(std::numbers::pi / 3), 1e-9);
}

TEST(SceneProblem, ChipsPopInShrinkAndLeaveTheirDots)
{
    EXPECT_TRUE(ProblemScene::junk()[1].ad);
    EXPECT_TRUE(ProblemScene::junk()[6].ad);
    EXPECT_FALSE(ProblemScene::junk()[0].ad);
    // Chip 3 before its pop-in, then on its ellipse.
    EXPECT_EQ(ProblemScene::chip(3, 0.1).pillScale, 0);
    const ProblemScene::Chip settled = ProblemScene::chip(3, 1.5);
    const double theta = 2 * std::numbers::pi * 3 / 8 + 0.4;
    EXPECT_NEAR(settled.offset.y(), 160 * std::sin(theta), eps);
    EXPECT_NEAR(settled.pillScale, 1, eps);
    EXPECT_EQ(settled.dotOpacity, 0);
    EXPECT_EQ(settled.rotation, 3);
    EXPECT_EQ(ProblemScene::chip(2, 1.5).rotation, -4);
    // The last chip has shrunk away by 3.26 s, drawn in to 15 % of its distance; every dot is gone at 3.4 s.
    const ProblemScene::Chip last = ProblemScene::chip(7, 3.26);
    EXPECT_NEAR(last.pillOpacity, 0, eps);
    EXPECT_NEAR(last.offset.y(), 0.15 * 160 * std::sin(2 * std::numbers::pi * 7 / 8 + 0.4), eps);
    EXPECT_NEAR(ProblemScene::chip(0, 3.0).dotOpacity, 1, eps);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(ProblemScene::chip(i, 3.4).dotOpacity, 0, eps);
}

TEST(ScenePracticeRing, SizesAndThePointersDirection)
{
    EXPECT_NEAR(PracticeRing::discDiameter(1), 264, eps);
    EXPECT_NEAR(PracticeRing::buttonDiameter(1), 58, eps);
    EXPECT_NEAR(PracticeRing::hubDiameter(1), 78, eps);
    EXPECT_NEAR(PracticeRing::optionCentre(0, 1).y(), -94, eps);
    EXPECT_NEAR(PracticeRing::optionCentre(1, 1).x(), 94, eps);

    const auto at = [](double degrees, double distance) {
        const double a = degrees * std::numbers::pi / 180;
        return QPointF(distance * std::sin(a), -distance * std::cos(a));
    };
    struct Case {
        double degrees;
        double distance;
        std::optional<int> choice;
    };
    for (const Case& c :
         {Case{0, 94, 0}, Case{44, 94, 0}, Case{46, 94, 1}, Case{90, 60, 1}, Case{180, 100, 2}, Case{270, 100, 3},
          Case{350, 94, 0}, Case{314, 94, 3}, Case{0, 39, std::nullopt}, Case{0, 39.01, 0}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << "° at " << c.distance);
        EXPECT_EQ(PracticeRing::choiceAt(at(c.degrees, c.distance), 1), c.choice);
    }
    EXPECT_TRUE(PracticeRing::contains(QPointF(0, 132), 1));
    EXPECT_FALSE(PracticeRing::contains(QPointF(0, 133), 1));
}

TEST(SceneKeys, CaptionsHeadlinesAndTheResultsName)
{
    const Shortcut modifiersOnly = Shortcut::presets()[0];
    EXPECT_EQ(KeysScene::caption(Practice::waiting, modifiersOnly),
              QStringLiteral("Press Shift+Ctrl on your keyboard, together, then let go"));
    Shortcut withKey;
    withKey.modifiers = 0x40000 | 0x80000; // Super and Alt
    withKey.keyCode = 49;
    withKey.keyLabel = QStringLiteral("Space");
    EXPECT_EQ(KeysScene::caption(Practice::waiting, withKey), QStringLiteral("Press Super+Alt+Space on your keyboard"));
    EXPECT_EQ(KeysScene::caption(Practice::waiting, Shortcut{}),
              QStringLiteral("Press  on your keyboard, together, then let go"));
    EXPECT_EQ(KeysScene::caption(Practice::open, modifiersOnly), QStringLiteral("Point at a circle and click"));
    EXPECT_EQ(KeysScene::headline(Practice::done), QStringLiteral("Done."));
    EXPECT_EQ(KeysScene::outputName(0), QStringLiteral("Sunset.jpg"));
    EXPECT_EQ(KeysScene::outputName(2), QStringLiteral("Sunset.pdf"));
    EXPECT_EQ(KeysScene::outputName(3), QStringLiteral("Sunset (smaller).heic"));
}

TEST(SceneKeys, SparksFlyOutAndKeycapsPopInTurn)
{
    for (int i : {0, 7, 25}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(KeysScene::spark(i, 0).opacity, 0);
        EXPECT_EQ(KeysScene::spark(i, 1).opacity, 0);
        const KeysScene::Spark half = KeysScene::spark(i, 0.5);
        EXPECT_NEAR(half.opacity, 0.5, eps);
        const double reach = 110 + (37 * i) % 90;
        EXPECT_NEAR(std::hypot(half.offset.x(), half.offset.y()), reach / 2, 1e-9);
        EXPECT_EQ(half.diameter, (i % 4) * 2 + 5);
    }
    EXPECT_EQ(KeysScene::keycapPop(0, 0.45), 0);
    EXPECT_NEAR(KeysScene::keycapPop(0, 0.85), 1, eps);
    EXPECT_EQ(KeysScene::keycapPop(1, 0.57), 0);
    EXPECT_GT(KeysScene::keycapPop(1, 0.80), 1);
}

TEST(SceneConnect, DotsLightTwoPerPermissionAndTurnOnceReady)
{
    struct Case {
        int granted;
        int lit;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 4}, Case{3, 6}}) {
        int lit = 0;
        for (int i = 0; i < 6; ++i)
            lit += ConnectScene::dotLit(i, c.granted) ? 1 : 0;
        EXPECT_EQ(lit, c.lit) << c.granted << " granted";
    }
    EXPECT_TRUE(ConnectScene::dotLit(1, 1));
    EXPECT_FALSE(ConnectScene::dotLit(2, 1));
    EXPECT_NEAR(ConnectScene::dotOffset(0, 5, false).y(), -52, eps);
    EXPECT_NEAR(ConnectScene::dotOffset(0, 1, true).x(), 52 * std::sin(0.9), eps);
    // Every node's area holds its badge; the three areas do not overlap.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ConnectScene::nodeArea(i).contains(ConnectScene::nodes()[static_cast<std::size_t>(i)].at));
        EXPECT_FALSE(ConnectScene::nodeArea(i).intersects(ConnectScene::nodeArea((i + 1) % 3)));
    }
}

TEST(SceneReady, ConfettiBurstsFallsAndFades)
{
    const ReadyScene::Piece start = ReadyScene::confetti(0, 0);
    EXPECT_NEAR(start.offset.x(), 70, eps);
    EXPECT_NEAR(start.offset.y(), -96, eps);
    EXPECT_NEAR(start.opacity, 1, eps);
    EXPECT_EQ(start.size, QSizeF(5, 5));
    EXPECT_EQ(ReadyScene::confetti(5, 0).size, QSizeF(9, 10));
    // At 1.2 s the burst has reached 260 to 319 and the pieces fall at 40 per second after 0.6 s.
    const ReadyScene::Piece later = ReadyScene::confetti(9, 1.2);
    const double r = 260 + (29 * 9) % 60;
    EXPECT_NEAR(later.offset.x(), r * std::cos(2 * std::numbers::pi * 9 / 36), 1e-9);
    EXPECT_NEAR(later.offset.y(), 0.8 * r * std::sin(2 * std::numbers::pi * 9 / 36) + 40 * 0.6 - 96, 1e-9);
    EXPECT_NEAR(later.rotation, (7 * 9 + 90) * 1.2, 1e-9);
    EXPECT_EQ(ReadyScene::confetti(3, 2.2).opacity, 0);
    EXPECT_NEAR(ReadyScene::markSpread(0), 1.3, eps);
    EXPECT_NEAR(ReadyScene::markSpread(1 / 1.4), 1, eps);
    EXPECT_NEAR(ReadyScene::markSpread(3), 1, eps);
}

} // namespace
} // namespace morphlane
