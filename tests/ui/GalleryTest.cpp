// Every named state of the shared views drawn to a PNG in the build's gallery folder and checked at a few pixels.
#include "GallerySupport.h"

#include "ui/Brand.h"
#include "ui/LogoMark.h"
#include "ui/LookGeometry.h"
#include "ui/OnboardingKeycap.h"
#include "ui/PrimaryButtonStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace morphlane {
namespace {

using test::at;
using test::near;
using test::snapshot;

QImage paintedLogo(qreal size, qreal spread, const QString& name)
{
    LogoMark mark(size, spread);
    return snapshot(mark, name);
}

TEST(LogoMarkGallery, DotsStandAroundTheCentreAtFullSpreadAndVanishAtFivePercent)
{
    const qreal size = 200;
    const QImage full = paintedLogo(size, 1, QStringLiteral("logo-spread-1"));
    const QImage none = paintedLogo(size, 0.05, QStringLiteral("logo-spread-0.05"));
    const QImage close = paintedLogo(size, 0.06, QStringLiteral("logo-spread-0.06"));
    const QPointF centre(size / 2, size / 2);
    for (int i = 0; i < 6; ++i) {
        const QPointF dot = centre + look::logoDotOffset(i, size, 1);
        EXPECT_TRUE(near(at(full, dot.x(), dot.y()), Brand::dots()[static_cast<std::size_t>(i)], 3))
            << i << " " << at(full, dot.x(), dot.y());
        // Without dots the tile shows there.
        EXPECT_LT(at(none, dot.x(), dot.y()).lightness(), 60) << i;
    }
    // Close to the centre the dots lie under the white centre dot: both spreads look the same, the tile is
    // dark where the dots stand at full spread, and the centre is white.
    EXPECT_EQ(none, close);
    EXPECT_EQ(at(close, centre.x(), centre.y()), QColor(Qt::white));
    EXPECT_EQ(at(full, centre.x(), centre.y()), QColor(Qt::white));
    // The tile's corner is cut round: transparent.
    EXPECT_EQ(at(full, 1, 1).alpha(), 0);
}

TEST(LogoMarkGallery, RimIsOnePixelBelowSize125AndGrowsAbove)
{
    const struct {
        qreal size;
        int rimRows;
    } cases[] = {{60, 1}, {100, 1}, {250, 2}};
    for (const auto& c : cases) {
        const QImage image = paintedLogo(c.size, 1, QStringLiteral("logo-rim-%1").arg(c.size));
        const qreal x = c.size / 2;
        // The rim (white 22 % over the tile's top) is lighter than the tile just inside it.
        const int tile = at(image, x, c.rimRows + 1.5).lightness();
        for (int row = 0; row < c.rimRows; ++row)
            EXPECT_GT(at(image, x, row).lightness(), tile + 25) << c.size << " row " << row;
        EXPECT_LT(std::abs(tile - 43), 6) << c.size;
    }
}

struct KeycapShot {
    QImage image;
    QRectF cap;
};

KeycapShot paintedKeycap(const QString& k, qreal size, qreal press, bool glow, const QString& name)
{
    OnboardingKeycap key(k, size, press, glow);
    return {snapshot(key, name), key.capRect()};
}

// The width of the cap-coloured run along the cap's middle row, in logical pixels.
qreal capWidth(const KeycapShot& shot)
{
    const qreal dpr = shot.image.devicePixelRatio();
    const int y = static_cast<int>(shot.cap.center().y() * dpr);
    int count = 0;
    for (int x = 0; x < shot.image.width(); ++x)
        count += shot.image.pixelColor(x, y).alpha() == 255 && shot.image.pixelColor(x, y).lightness() > 200;
    return count / dpr;
}

TEST(KeycapGallery, WideOnlyForNamesOfThreeOrMoreCharacters)
{
    const qreal size = 40;
    const struct {
        const char* k;
        bool wide;
    } cases[] = {{"K", false}, {"F5", false}, {"Shift", true}, {"Ctrl", true}, {"Space", true}};
    for (const auto& c : cases) {
        const QString k = QString::fromLatin1(c.k);
        const KeycapShot shot = paintedKeycap(k, size, 0, false, QStringLiteral("keycap-%1").arg(k));
        // Text may take some of the row's cap pixels; the ends of the row are cap.
        const int expected = static_cast<int>(c.wide ? 1.9 * size : size);
        EXPECT_LE(capWidth(shot), expected + 1) << c.k;
        EXPECT_GE(capWidth(shot), expected - (c.wide ? 40 : 24)) << c.k;
        EXPECT_TRUE(near(at(shot.image, shot.cap.left() + 3, shot.cap.center().y()), QColor(236, 236, 236), 20))
            << c.k << " " << at(shot.image, shot.cap.left() + 3, shot.cap.center().y());
        EXPECT_TRUE(near(at(shot.image, shot.cap.right() - 3, shot.cap.center().y()), QColor(236, 236, 236), 20))
            << c.k;
        // Dark text sits in the middle.
        int dark = 0;
        for (int x = static_cast<int>(shot.cap.left()); x < shot.cap.right(); ++x)
            for (int y = static_cast<int>(shot.cap.top()); y < shot.cap.bottom(); ++y)
                dark += at(shot.image, x, y).lightness() < 60 && at(shot.image, x, y).alpha() == 255;
        EXPECT_GT(dark, 10) << c.k;
    }
}

TEST(KeycapGallery, PressedKeySinksAndLosesItsHardEdge)
{
    const qreal size = 50;
    const KeycapShot up = paintedKeycap(QStringLiteral("K"), size, 0, false, QStringLiteral("keycap-press-0"));
    const KeycapShot down = paintedKeycap(QStringLiteral("K"), size, 1, false, QStringLiteral("keycap-press-1"));
    const qreal x = up.cap.center().x();
    // The cap's top edge moves down by 0.06 × size = 3.
    EXPECT_GT(at(up.image, x, up.cap.top() + 1).lightness(), 200);
    EXPECT_LT(at(down.image, x, up.cap.top() + 1).lightness(), 200);
    EXPECT_GT(at(down.image, x, up.cap.top() + 4).lightness(), 200);
    // Up: the hard edge (black 45 %) shows under the cap; down: only the soft shadow is there.
    const qreal edge = up.cap.bottom() + 0.035 * size;
    EXPECT_GE(at(up.image, x, edge).alpha(), 120) << at(up.image, x, edge);
    const qreal downEdge = up.cap.bottom() + 3 + 0.035 * size;
    EXPECT_LT(at(down.image, x, downEdge).alpha(), 100) << at(down.image, x, downEdge);
}

TEST(KeycapGallery, GlowingKeyIsBlueWithWhiteText)
{
    const KeycapShot lit = paintedKeycap(QStringLiteral("Shift"), 58, 0, true, QStringLiteral("keycap-glow"));
    const QColor face = at(lit.image, lit.cap.left() + 6, lit.cap.top() + 4);
    EXPECT_GT(face.blue(), 230) << face;
    EXPECT_LT(face.red(), 110) << face;
    int white = 0;
    for (int x = static_cast<int>(lit.cap.left()); x < lit.cap.right(); ++x)
        white += at(lit.image, x, lit.cap.center().y()).lightness() > 235;
    EXPECT_GT(white, 3);
    // The blue glow reaches well past the cap.
    const QColor glow = at(lit.image, lit.cap.center().x(), lit.cap.bottom() + 0.2 * 58);
    EXPECT_GT(glow.alpha(), 40) << glow;
    EXPECT_GT(glow.blue(), glow.red()) << glow;
}

QImage paintedButton(bool enabled, qreal pressed, const QString& name)
{
    QImage image(120, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    PrimaryButtonStyle::paint(painter, QRectF(0, 0, 120, 32), QStringLiteral("Convert"), enabled, pressed, true);
    painter.end();
    test::keep(image, name);
    return image;
}

TEST(PrimaryButtonGallery, DisabledIsDimWhetherPressedOrNotAndPressingShrinksIt)
{
    const struct {
        bool enabled;
        qreal pressed;
        int fill;        // the capsule at its middle left, over the dark window
        bool reachesEnd; // whether the capsule still reaches x = 1 (scale 1)
    } cases[] = {
        {true, 0, 255, true},
        {true, 1, 221, false},
        {false, 0, 109, true},
        {false, 1, 109, false},
    };
    for (const auto& c : cases) {
        const QImage image =
            paintedButton(c.enabled, c.pressed,
                          QStringLiteral("button-%1-%2").arg(c.enabled ? "enabled" : "disabled").arg(c.pressed));
        EXPECT_NEAR(image.pixelColor(14, 16).red(), c.fill, 4) << c.enabled << c.pressed;
        EXPECT_EQ(image.pixelColor(1, 16).red() > c.fill - 40, c.reachesEnd)
            << c.enabled << c.pressed << " " << image.pixelColor(1, 16);
    }
    // The label is black on the white capsule.
    int dark = 0;
    const QImage normal = paintedButton(true, 0, QStringLiteral("button-label"));
    for (int x = 30; x < 90; ++x)
        dark += normal.pixelColor(x, 16).red() < 60;
    EXPECT_GT(dark, 3);
}

TEST(PrimaryButtonGallery, APushButtonAnimatesItsPressAndInvertsInALightWindow)
{
    QWidget window;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    window.resize(160, 60);
    auto* button = new QPushButton(QStringLiteral("Convert"), &window);
    PrimaryButtonStyle::apply(button);
    button->setGeometry(20, 14, 120, 32);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));

    EXPECT_EQ(PrimaryButtonStyle::pressAmount(button), 0);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(60, 16));
    // The press takes 0.12 s with an ease-out.
    EXPECT_LT(PrimaryButtonStyle::pressAmount(button), 1);
    ASSERT_TRUE(test::waitUntil([&] { return PrimaryButtonStyle::pressAmount(button) == 1; }, 2000));
    const QImage pressed = snapshot(*button, QStringLiteral("pushbutton-pressed"));
    EXPECT_NEAR(at(pressed, 14, 16).red(), 221, 4) << at(pressed, 14, 16);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 16));
    ASSERT_TRUE(test::waitUntil([&] { return PrimaryButtonStyle::pressAmount(button) == 0; }, 2000));
    const QImage released = snapshot(*button, QStringLiteral("pushbutton-released"));
    EXPECT_NEAR(at(released, 14, 16).red(), 255, 4);

    button->setEnabled(false);
    const QImage disabled = snapshot(*button, QStringLiteral("pushbutton-disabled"));
    EXPECT_NEAR(at(disabled, 14, 16).red(), 109, 4) << at(disabled, 14, 16);

    // A light window: a black capsule with a white label.
    button->setEnabled(true);
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    window.setPalette(light);
    const QImage inverted = snapshot(*button, QStringLiteral("pushbutton-light"));
    EXPECT_LT(at(inverted, 14, 16).lightness(), 10) << at(inverted, 14, 16);
    // The style adds no padding: the button is as large as its label.
    EXPECT_EQ(button->sizeHint().height(), button->fontMetrics().height());
}

} // namespace
} // namespace morphlane
