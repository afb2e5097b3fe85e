// The scenes' pointer input: keycap taps, the practice ring's aim and click, the permission nodes and the login
// switch, sent as mouse events to scenes held at a moment.
#include "ConnectScene.h"
#include "KeysScene.h"
#include "OnboardingTestSupport.h"
#include "PracticeRing.h"
#include "ReadyScene.h"
#include "SceneKit.h"
#include "app/Preferences.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace morphlane {
namespace {

using Practice = OnboardingModel::Practice;
using Step = OnboardingModel::Step;

constexpr double heldAt = 5;

class SceneInput : public testing::Test {
protected:
    void SetUp() override
    {
        Preferences::shared().setShortcut(session.shortcut);
        model = session.makeModel();
    }

    template <typename Scene> Scene& make()
    {
        auto made = std::make_unique<Scene>(*model);
        made->resize(720, 520);
        made->holdAt(heldAt);
        Scene& scene = *made;
        scene_ = std::move(made);
        return scene;
    }

    // The widget point of a point given from the scene's centre, at the held time.
    static QPointF widgetPoint(QPointF fromCentre)
    {
        const SceneKit::Drift d = SceneKit::drift(heldAt);
        return QPointF(360, 260) + d.offset + fromCentre * d.scale;
    }

    void move(QPointF fromCentre)
    {
        const QPointF at = widgetPoint(fromCentre);
        QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(scene_.get(), &event);
    }

    void click(QPointF fromCentre)
    {
        const QPointF at = widgetPoint(fromCentre);
        QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scene_.get(), &event);
    }

    long pops() const { return std::count(session.sounds.begin(), session.sounds.end(), SystemSound::pop); }

    test::FakeSession session;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<QWidget> scene_;
};

TEST_F(SceneInput, KeycapTapOpensTheRingOnlyWhileWaiting)
{
    model->setStep(Step::tryIt);
    KeysScene& scene = make<KeysScene>();
    const std::vector<QRectF> caps = scene.keycapFrames(heldAt);
    ASSERT_EQ(caps.size(), 2u);
    click(QPointF(-340, -240)); // beside the keys
    EXPECT_EQ(model->practice(), Practice::waiting);
    click(caps[1].center());
    EXPECT_EQ(model->practice(), Practice::open);
    EXPECT_EQ(pops(), 1);

    // Once the ring is open, a tap where the keys stood lands on the ring, never on a key.
    model->setPractice(Practice::done);
    click(caps[0].center());
    EXPECT_EQ(model->practice(), Practice::done);
    EXPECT_EQ(pops(), 1);
}

TEST_F(SceneInput, TheRingFollowsThePointerAndAClickRunsThePractice)
{
    model->setStep(Step::tryIt);
    model->setPractice(Practice::open);
    make<KeysScene>();
    const QPointF ring(0, 42);
    const double k = 0.95;

    move(ring + PracticeRing::optionCentre(1, k));
    EXPECT_EQ(model->practiceChoice(), 1);
    move(ring + PracticeRing::optionCentre(2, k) * 0.7);
    EXPECT_EQ(model->practiceChoice(), 2);
    EXPECT_EQ(session.haptics.size(), 2u);
    // On the hub, and beyond the disc, the choice stays.
    move(ring + QPointF(5, -5));
    move(ring + QPointF(0, -PracticeRing::discDiameter(k) / 2 - 6));
    EXPECT_EQ(model->practiceChoice(), 2);

    // A click on the hub starts the pretend run with the choice the pointer left.
    click(ring);
    EXPECT_EQ(model->practice(), Practice::working);
    move(ring + PracticeRing::optionCentre(0, k));
    EXPECT_EQ(model->practiceChoice(), 2);
    EXPECT_EQ(session.haptics.size(), 2u);
}

TEST_F(SceneInput, AMissingPermissionsNodeAsksAGrantedOneDoesNot)
{
    model->setStep(Step::permissions);
    make<ConnectScene>();
    const auto& nodes = ConnectScene::nodes();
    click(nodes[0].at);
    EXPECT_EQ(session.keyboardSettingsOpened, 1);
    // The detail and the pill under the badge belong to the node too.
    click(ConnectScene::nodeArea(0).center() + QPointF(0, ConnectScene::nodeArea(0).height() / 2 - 4));
    EXPECT_EQ(session.keyboardSettingsOpened, 2);
    click(nodes[1].at);
    EXPECT_EQ(session.finderAsks, 1);
    click(QPointF(0, -52)); // the disc asks for nothing
    EXPECT_EQ(session.keyboardSettingsOpened + session.finderAsks, 3);

    session.trusted = true;
    model->startPolling();
    model->stopPolling();
    ASSERT_TRUE(model->accessibility());
    click(nodes[0].at);
    EXPECT_EQ(session.keyboardSettingsOpened, 2);
}

TEST_F(SceneInput, TheLoginSwitchTogglesTheChoice)
{
    model->setStep(Step::finale);
    ReadyScene& scene = make<ReadyScene>();
    ASSERT_TRUE(model->openAtLogin());
    const QRectF area = scene.switchArea();
    click(QPointF(area.right() - 6, area.center().y()));
    EXPECT_FALSE(model->openAtLogin());
    click(QPointF(area.left() + 4, area.center().y())); // the label counts
    EXPECT_TRUE(model->openAtLogin());
    click(QPointF(area.center().x(), area.bottom() + 30));
    EXPECT_TRUE(model->openAtLogin());
}

} // namespace
} // namespace morphlane
