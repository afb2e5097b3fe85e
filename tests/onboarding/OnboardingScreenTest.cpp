// The guide as the X server shows it, with and without a compositing manager: the screen is read where the window
// lies at two moments of each scene, and every scene must have changed in its own area between them (the footer
// left out); the moments that matter are kept as PNG in the build's gallery folder and checked at a few pixels.
#include "GallerySupport.h"
#include "OnboardingTestSupport.h"
#include "OnboardingView.h"
#include "ReadyScene.h"
#include "SceneWidget.h"
#include "onboarding/OnboardingController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace morphlane {
namespace {

using Step = OnboardingModel::Step;
using test::waitUntil;

// How many pixels of `area` differ between two pictures by more than a little light.
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 12)
                ++count;
        }
    return count;
}

// The most light any pixel of `area` has.
int brightest(const QImage& image, const QRect& area)
{
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, image.pixelColor(x, y).lightness());
    return most;
}

struct Moments {
    const char* name;
    QStringList arguments;
    // Scene times of the two pictures, and the part of the window where the scene must have moved between them.
    double first;
    double second;
    QRect area;
    // Whether keyboard access is granted (its beam's dashes march).
    bool keyboard = false;
};

class OnboardingScreen : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            compositor = std::make_unique<test::Compositor>();
            ASSERT_TRUE(compositor->running()) << "xcompmgr did not start";
        }
    }

    void open(const QStringList& arguments)
    {
        controller = session.guide(arguments);
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 20000));
    }

    OnboardingView* view() const { return controller->window()->findChild<OnboardingView*>(); }
    SceneWidget* scene() const { return dynamic_cast<SceneWidget*>(view()->scene()); }

    // Waits until the scene's clock passes `t`; false when it never did.
    bool waitForSceneTime(double t) const
    {
        return waitUntil([this, t] { return scene() && scene()->sceneTime() >= t; }, 30000);
    }

    // The window's content as the X server shows it now.
    QImage screen() const
    {
        const QRect where = controller->window()->geometry();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QString name(const QString& state) const
    {
        return QStringLiteral("guide-screen-%1%2").arg(state, GetParam() ? QStringLiteral("-composited") : QString());
    }

    std::unique_ptr<test::Compositor> compositor;
    test::FakeSession session;
    std::unique_ptr<OnboardingController> controller;
};

TEST_P(OnboardingScreen, EverySceneMovesOnTheScreen)
{
    // Above the footer (which moves on its own); each area is where that scene's animation runs at those times.
    const QRect stage(0, 0, 720, 440);
    const std::vector<Moments> cases{
        // The dots fly home, the logo pops in and the words rise.
        {"hello", {QStringLiteral("--onboarding-step=0")}, 0.8, 3.2, QRect(200, 80, 320, 300)},
        // The format chips swarm and gather.
        {"problem", {QStringLiteral("--onboarding-step=1")}, 0.5, 2.5, stage},
        {"try-it", {QStringLiteral("--onboarding-step=2")}, 0.3, 2.0, stage},
        {"ring", {QStringLiteral("--onboarding-step=2"), QStringLiteral("--practice=open")}, 0.2, 1.5, stage},
        {"permissions", {QStringLiteral("--onboarding-step=3")}, 0.3, 2.0, stage},
        {"finale", {QStringLiteral("--onboarding-step=4")}, 0.3, 2.2, stage},
        // After the openings only small parts move: the prompt's pulse, the keycaps' bob.
        {"hello-settled", {QStringLiteral("--onboarding-step=0")}, 6.0, 7.3, QRect(160, 410, 400, 36)},
        {"try-it-settled", {QStringLiteral("--onboarding-step=2")}, 6.0, 7.4, stage},
        // The keyboard's beam, drawn between the kept still parts of the scene.
        {"permissions-settled", {QStringLiteral("--onboarding-step=3")}, 6.0, 7.3, QRect(150, 215, 200, 115), true},
    };
    for (const Moments& c : cases) {
        SCOPED_TRACE(c.name);
        session.trusted = c.keyboard;
        open(c.arguments);
        ASSERT_TRUE(waitForSceneTime(c.first));
        const QImage first = screen();
        ASSERT_TRUE(waitForSceneTime(c.second));
        const QImage second = screen();
        test::keep(first, name(QStringLiteral("%1-early").arg(QLatin1String(c.name))));
        test::keep(second, name(QLatin1String(c.name)));
        // A scene frozen on screen changes nothing here, however long it runs.
        EXPECT_GT(changedPixels(first, second, c.area), std::max(100, c.area.width() * c.area.height() / 400));
        controller.reset();
    }
}

TEST_P(OnboardingScreen, HelloShowsTheLogoAndItsWords)
{
    open({QStringLiteral("--onboarding-step=0")});
    ASSERT_TRUE(waitForSceneTime(0.3));
    const QImage dark = screen();
    ASSERT_TRUE(waitForSceneTime(3.6));
    const QImage lit = screen();
    test::keep(lit, name(QStringLiteral("hello-words")));
    // The logo's white centre dot (0.24 of the tile, from 2.0 s) above the centre, then "Every file." / "One tap."
    const QRect dot(350, 172, 20, 20);
    const QRect words(180, 290, 360, 80);
    EXPECT_LT(brightest(dark, dot), 120);
    EXPECT_GT(brightest(lit, dot), 230);
    EXPECT_LT(brightest(dark, words), 120);
    EXPECT_GT(brightest(lit, words), 200);
}

TEST_P(OnboardingScreen, TheFinaleShowsItsSwitchBeforeItCloses)
{
    open({QStringLiteral("--onboarding-step=4")});
    auto* ready = dynamic_cast<ReadyScene*>(scene());
    ASSERT_NE(ready, nullptr);
    ASSERT_TRUE(waitForSceneTime(2.4));
    const QImage image = screen();
    test::keep(image, name(QStringLiteral("finale-switch")));
    // "Open at login" and its switch (on: a blue track) stand lit below the shortcut row.
    const QRectF area = ready->switchArea().translated(QRectF(ready->rect()).center());
    const QRect track = QRectF(area.right() - 26, area.center().y() - 7, 26, 14).toRect();
    int blue = 0;
    for (int y = track.top(); y <= track.bottom(); ++y)
        for (int x = track.left(); x <= track.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.blue() > c.red() + 60)
                ++blue;
        }
    EXPECT_GT(blue, 40);
    EXPECT_GT(brightest(image, QRectF(area.left(), area.top(), area.width() - 34, area.height()).toRect()), 110);
}

INSTANTIATE_TEST_SUITE_P(Compositor, OnboardingScreen, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("Composited") : std::string("Opaque");
});

} // namespace
} // namespace morphlane
