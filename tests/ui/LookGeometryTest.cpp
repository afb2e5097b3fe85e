#include "ui/LookGeometry.h"
#include "ui/Brand.h"
#include "ui/KeycapLine.h"

#include "engine/OutputFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morphlane {
namespace {

using namespace look;

TEST(Brand, DotsAreTheFormatColoursOfJpegHeicPngMp3GifPdf)
{
    const std::array<OutputFormat, 6> formats = {OutputFormat::jpeg, OutputFormat::heic, OutputFormat::png,
                                                 OutputFormat::mp3,  OutputFormat::gif,  OutputFormat::pdf};
    for (std::size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(Brand::dots()[i], toQColor(color(formats[i]))) << i;
    EXPECT_EQ(&Brand::dots(), &Brand::dots());
}

TEST(LogoMarkGeometry, DotZeroStandsAtTheTopAndTheOthersFollowClockwise)
{
    const qreal size = 100;
    const QPointF top = logoDotOffset(0, size, 1);
    EXPECT_NEAR(top.x(), 0, 1e-9);
    EXPECT_NEAR(top.y(), -28, 1e-9);
    // Dot 1 is 60° clockwise: right of the centre and above it (y grows downwards).
    const QPointF second = logoDotOffset(1, size, 1);
    EXPECT_NEAR(second.x(), 28 * std::sin(M_PI / 3), 1e-9);
    EXPECT_NEAR(second.y(), -28 * std::cos(M_PI / 3), 1e-9);
    const QPointF bottom = logoDotOffset(3, size, 1);
    EXPECT_NEAR(bottom.x(), 0, 1e-9);
    EXPECT_NEAR(bottom.y(), 28, 1e-9);
    // Half the spread, half the distance; no spread, all at the centre.
    EXPECT_NEAR(logoDotOffset(3, size, 0.5).y(), 14, 1e-9);
    EXPECT_NEAR(logoDotOffset(4, size, 0).x(), 0, 1e-9);
}

TEST(LogoMarkGeometry, DotsShowOnlyAboveASpreadOfFivePercent)
{
    EXPECT_FALSE(logoDotsVisible(0));
    EXPECT_FALSE(logoDotsVisible(0.05));
    EXPECT_TRUE(logoDotsVisible(0.06));
    EXPECT_TRUE(logoDotsVisible(1));
}

TEST(LogoMarkGeometry, RimIsNeverThinnerThanOnePixel)
{
    const struct {
        qreal size;
        qreal rim;
    } cases[] = {{20, 1}, {60, 1}, {124, 1}, {125, 1}, {200, 1.6}, {500, 4}};
    for (const auto& c : cases)
        EXPECT_NEAR(logoRimWidth(c.size), c.rim, 1e-9) << c.size;
    EXPECT_NEAR(logoCornerRadius(60), 13.5, 1e-9);
    EXPECT_NEAR(logoDotDiameter(60), 7.2, 1e-9);
    EXPECT_NEAR(logoCentreDiameter(60), 14.4, 1e-9);
}

TEST(KeycapGeometry, FrameAndTextSizeFollowTheKeyName)
{
    const struct {
        const char* k;
        qreal width;
        qreal text;
    } cases[] = {
        {"K", 40, 18.4},     // one character: square, large text
        {"F5", 40, 12},      // two: square, small text
        {"Alt", 76, 12},     // three: wide
        {"Ctrl", 76, 12},    //
        {"Shift", 76, 12},   //
        {"Space", 76, 12},   //
        {"\u21e7", 40, 18.4} // a glyph is one character
    };
    for (const auto& c : cases) {
        const QString k = QString::fromUtf8(c.k);
        EXPECT_NEAR(keycapFrame(k, 40).width(), c.width, 1e-9) << c.k;
        EXPECT_NEAR(keycapFrame(k, 40).height(), 40, 1e-9) << c.k;
        EXPECT_NEAR(keycapTextSize(k, 40), c.text, 1e-9) << c.k;
    }
    // A small cap keeps its name readable: 9 px, not 0.3 × 22 = 6.6.
    EXPECT_NEAR(keycapTextSize(QStringLiteral("Super"), 22), minimumKeycapText, 1e-9);
    EXPECT_NEAR(keycapTextSize(QStringLiteral("K"), 22), 0.46 * 22, 1e-9);
}

TEST(KeycapLineGeometry, OneLineWhenItFitsElseTheCapsGoBelowAndShrinkOnlyWhenStillTooWide)
{
    // Caps of 20 (Shift, Ctrl: 38 wide), 5 apart; a sentence 100 wide and 14 high, 10 from the caps.
    const QStringList two{QStringLiteral("Shift"), QStringLiteral("Ctrl")};
    const QStringList five{QStringLiteral("Super"), QStringLiteral("Alt"), QStringLiteral("Shift"),
                           QStringLiteral("Ctrl"), QStringLiteral("Space")};
    const auto spec = [](const QStringList& keys, bool centred) {
        KeycapLineSpec s;
        s.text = QSizeF(100, 14);
        s.keys = keys;
        s.capSize = 20;
        s.textGap = 10;
        s.capSpacing = 5;
        s.lineGap = 4;
        s.centred = centred;
        return s;
    };
    EXPECT_NEAR(keycapRowWidth(two, 20, 5), 38 + 5 + 38, 1e-9);

    // 100 + 10 + 81 fits in 200: one line, the caps at the right end (or the whole centred).
    KeycapLineLayout line = layoutKeycapLine(spec(two, false), 200);
    EXPECT_FALSE(line.stacked);
    EXPECT_EQ(line.text, QRectF(0, 3, 100, 14));
    EXPECT_NEAR(line.caps.back().right(), 200, 1e-9);
    EXPECT_NEAR(line.height, 20, 1e-9);
    line = layoutKeycapLine(spec(two, true), 200);
    EXPECT_NEAR(line.text.left(), (200 - 191) / 2.0, 1e-9);
    EXPECT_NEAR(line.caps.front().left(), line.text.right() + 10, 1e-9);

    // In 150 they go below the sentence at their designed size.
    line = layoutKeycapLine(spec(two, false), 150);
    EXPECT_TRUE(line.stacked);
    EXPECT_EQ(line.capSize, 20);
    EXPECT_EQ(line.caps.front().topLeft(), QPointF(0, 14 + 4));
    EXPECT_NEAR(line.height, 14 + 4 + 20, 1e-9);

    // Five wide caps (5 × 38 + 4 × 5 = 210) in 150: the designed 20 is already below the smallest readable cap,
    // so they wrap onto rows of three and two at their size.
    line = layoutKeycapLine(spec(five, true), 150);
    EXPECT_TRUE(line.stacked);
    EXPECT_EQ(line.capSize, 20);
    EXPECT_EQ(line.rows, 2);
    ASSERT_EQ(line.caps.size(), 5u);
    EXPECT_NEAR(line.caps[0].left(), (150 - 124) / 2.0, 1e-9);
    EXPECT_NEAR(line.caps[3].top(), 14 + 4 + 20 + 5, 1e-9);
    EXPECT_NEAR(line.caps[3].left(), (150 - 81) / 2.0, 1e-9);
    EXPECT_NEAR(line.height, 14 + 4 + 20 + 5 + 20, 1e-9);

    // Designed at 40 (76 wide, 10 apart: 420 in all): in 300 smaller in proportion on one row, the row exactly as
    // wide as the box; in 150 no smaller than 22, three and two a row.
    KeycapLineSpec big = spec(five, false);
    big.capSize = 40;
    big.capSpacing = 10;
    line = layoutKeycapLine(big, 300);
    EXPECT_NEAR(line.capSize, 40 * 300 / 420.0, 1e-9);
    EXPECT_EQ(line.rows, 1);
    EXPECT_NEAR(line.caps.front().left(), 0, 1e-9);
    EXPECT_NEAR(line.caps.back().right(), 300, 1e-9);
    line = layoutKeycapLine(big, 150);
    EXPECT_NEAR(line.capSize, minimumKeycapSize, 1e-9);
    EXPECT_EQ(line.rows, 2);
    for (const QRectF& cap : line.caps)
        EXPECT_LE(cap.right(), 150 + 1e-9);
    EXPECT_EQ(wrapKeycaps(five, 40, 10, 50).size(), 5u) << "one a row when even one is too wide";
    EXPECT_NEAR(keycapSizeToFit(five, 20, 5, 300), 20, 1e-9) << "never larger than designed";
}

TEST(KeycapGeometry, PressingSinksTheKeyAndHidesTheHardEdge)
{
    EXPECT_NEAR(keycapDrop(50, 0), 0, 1e-9);
    EXPECT_NEAR(keycapDrop(50, 1), 3, 1e-9);
    EXPECT_NEAR(keycapDrop(50, 0.5), 1.5, 1e-9);
    EXPECT_NEAR(keycapEdgeOffset(50, 0), 3.5, 1e-9);
    EXPECT_NEAR(keycapEdgeOffset(50, 1), 0, 1e-9);
    EXPECT_NEAR(keycapCornerRadius(50), 11, 1e-9);
}

TEST(KeycapGeometry, SoftShadowAndColoursDependOnGlow)
{
    const KeycapShadow plain = keycapSoftShadow(50, false);
    EXPECT_NEAR(plain.radius, 10, 1e-9);
    EXPECT_NEAR(plain.offsetY, 5, 1e-9);
    EXPECT_EQ(plain.color.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(plain.color.alphaF(), 0.35, 0.01);
    const KeycapShadow lit = keycapSoftShadow(50, true);
    EXPECT_NEAR(lit.radius, 20, 1e-9);
    EXPECT_NEAR(lit.color.alphaF(), 0.8, 0.01);
    EXPECT_GT(lit.color.blue(), lit.color.red());
    EXPECT_EQ(keycapTextColor(true), QColor(Qt::white));
    EXPECT_LT(keycapTextColor(false).lightness(), 30);
    EXPECT_EQ(keycapGradient(false).first, QColor(Qt::white));
    // The widget leaves room for the widest shadow and the key's travel.
    const Margins margins = keycapShadowMargins(50);
    EXPECT_GE(margins.left, lit.radius);
    EXPECT_GE(margins.bottom, lit.radius + lit.offsetY + keycapDrop(50, 1));
}

TEST(PrimaryButtonRules, OpacityAndScaleByState)
{
    const struct {
        bool enabled;
        qreal pressed;
        qreal opacity;
        qreal scale;
    } cases[] = {
        {true, 0, 1, 1},          //
        {true, 1, 0.85, 0.97},    //
        {false, 0, 0.35, 1},      // disabled: 35 % whether pressed or not
        {false, 1, 0.35, 0.97},   // … and it still scales
        {true, 0.5, 0.925, 0.985} // halfway through the press animation
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(primaryButtonOpacity(c.enabled, c.pressed), c.opacity, 1e-9) << c.enabled << " " << c.pressed;
        EXPECT_NEAR(primaryButtonScale(c.pressed), c.scale, 1e-9) << c.pressed;
    }
    EXPECT_EQ(primaryButtonFill(true), QColor(Qt::white));
    EXPECT_EQ(primaryButtonLabel(true), QColor(Qt::black));
    EXPECT_EQ(primaryButtonFill(false), QColor(Qt::black));
    EXPECT_EQ(primaryButtonLabel(false), QColor(Qt::white));
}

TEST(BackdropRules, TranslucentOnlyWithACompositorAndTheWindowBackdropDimsWhenInactive)
{
    // Without a compositor everything is opaque.
    for (Material material : {Material::hudWindow, Material::underWindowBackground})
        for (bool active : {true, false}) {
            EXPECT_EQ(backdropFill(material, false, active).alpha(), 255);
            EXPECT_FALSE(backdropBlurs(material, false, active));
        }
    // The glass looks the same in an inactive window.
    EXPECT_LT(backdropFill(Material::hudWindow, true, true).alpha(), 255);
    EXPECT_EQ(backdropFill(Material::hudWindow, true, false), backdropFill(Material::hudWindow, true, true));
    EXPECT_TRUE(backdropBlurs(Material::hudWindow, true, false));
    // The window's backdrop turns flat and opaque while inactive.
    EXPECT_LT(backdropFill(Material::underWindowBackground, true, true).alpha(), 255);
    EXPECT_EQ(backdropFill(Material::underWindowBackground, true, false).alpha(), 255);
    EXPECT_NE(backdropFill(Material::underWindowBackground, true, false),
              backdropFill(Material::underWindowBackground, false, true));
    EXPECT_FALSE(backdropBlurs(Material::underWindowBackground, true, false));
    // Every fill is dark.
    EXPECT_LT(backdropFill(Material::underWindowBackground, true, false).lightness(), 60);
}

} // namespace
} // namespace morphlane
