// The whole guide window on a real X server: the footer of every step and a step change half way, kept as PNG in
// the build's gallery folder and checked at a few pixels.
#include "CinemaBackdrop.h"
#include "GallerySupport.h"
#include "OnboardingGeometry.h"
#include "OnboardingTestSupport.h"
#include "OnboardingView.h"
#include "onboarding/OnboardingController.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

namespace morphlane {
namespace {

using test::at;
using Step = OnboardingModel::Step;

// The most light any pixel of `area` (window coordinates) has.
int brightest(const QImage& image, const QRect& area)
{
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, at(image, x, y).lightness());
    return most;
}

class OnboardingWindowGallery : public testing::Test {
protected:
    void open(Step step)
    {
        controller = session.guide({QStringLiteral("--onboarding-step=%1").arg(int(step))});
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 20000));
        // The backdrop's blobs drift on the clock; held at one moment, the pixels behind the footer are the same
        // in every run.
        for (QWidget* child : controller->window()->findChildren<QWidget*>())
            if (auto* backdrop = dynamic_cast<CinemaBackdrop*>(child))
                backdrop->holdAt(820000000);
        view()->settle();
    }
    OnboardingView* view() const { return controller->window()->findChild<OnboardingView*>(); }
    QRect inWindow(QWidget* widget) const
    {
        return QRect(widget->mapTo(controller->window(), QPoint()), widget->size());
    }

    test::FakeSession session;
    std::unique_ptr<OnboardingController> controller;
};

TEST_F(OnboardingWindowGallery, FooterOfEveryStep)
{
    const char* names[] = {"hello", "problem", "try-it", "permissions", "finale"};
    for (const Step step : {Step::hello, Step::problem, Step::tryIt, Step::permissions, Step::finale}) {
        open(step);
        // The scene runs on while the footer is read.
        const QImage image = test::snapshot(*controller->window(), QStringLiteral("window-%1").arg(names[int(step)]),
                                            test::OnScreen::keepOnly);
        const QRectF row = OnboardingGeometry::footerRow();
        std::array<double, 5> wideness{};
        wideness[size_t(step)] = 1;
        const auto dots = OnboardingGeometry::stepDots(row, wideness);
        for (int i = 0; i < 5; ++i) {
            const QColor dot = at(image, dots[size_t(i)].center().x(), dots[size_t(i)].center().y());
            if (i == int(step))
                EXPECT_GT(dot.lightness(), 200) << names[int(step)] << " dot " << i << " " << dot;
            else
                EXPECT_TRUE(dot.lightness() > 25 && dot.lightness() < 90) << names[int(step)] << " dot " << i << dot;
        }
        // The primary button's capsule, white at its right end; on hello it waits invisible for the film.
        const QRect primary = inWindow(view()->primaryButton());
        const QColor capsule = at(image, primary.right() - 8, primary.center().y());
        if (step == Step::hello)
            EXPECT_LT(capsule.lightness(), 60) << capsule;
        else
            EXPECT_GT(capsule.lightness(), 230) << names[int(step)] << " " << capsule;
        // "Back", dim white, on the three middle steps only: lighter than the backdrop just above it.
        const QRect back(primary.left() - 60, primary.top() + 8, 46, primary.height() - 16);
        const int textLight = brightest(image, back) - brightest(image, back.translated(0, -40));
        if (step == Step::problem || step == Step::tryIt || step == Step::permissions)
            EXPECT_GT(textLight, 40) << names[int(step)];
        else
            EXPECT_LT(textLight, 15) << names[int(step)];
    }
}

TEST_F(OnboardingWindowGallery, StepChangeHalfWay)
{
    open(Step::problem);
    QTest::qWait(1500); // the problem's headline is up
    const QImage before = controller->window()->grab().toImage();
    view()->primaryButton()->click();
    ASSERT_TRUE(view()->isTransitioning());
    QTest::qWait(120);
    const QImage during =
        test::snapshot(*controller->window(), QStringLiteral("window-problem-to-try-it"), test::OnScreen::keepOnly);
    // Both scenes are faint and scaled while they pass: the problem's headline no longer stands out.
    const QRect headline(200, 170, 320, 100);
    EXPECT_LT(brightest(during, headline), brightest(before, headline));
    ASSERT_TRUE(test::waitUntil([&] { return !view()->isTransitioning(); }, 3000));
}

} // namespace
} // namespace morphlane
