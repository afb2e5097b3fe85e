// The quick panel's controller offscreen: what each entry point shows, where the panel opens, its keyboard, the
// ready message's own close, the wait for keyboard access and the resign-key rule.
#include "EventLoopWait.h"
#include "QuickTestSupport.h"
#include "TestSupport.h"
#include "quick/QuickConvertController.h"
#include "quick/QuickConvertView.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Controller = QuickConvertController;
using Model = QuickConvertModel;
using Problem = Model::Problem;

using test::settle;
using test::waitUntil;

class QuickController : public testing::Test {
protected:
    void SetUp() override
    {
        test::forgetFavorites();
        environment.trusted = [this] { return trusted; };
        environment.onboardingComplete = [this] { return onboarded; };
        environment.showOnboarding = [this] { ++guideShown; };
        environment.onboardingVisible = [this] { return guideVisible; };
        environment.fetchSelection = [this] {
            grabbedWhileFetching = QWidget::keyboardGrabber() != nullptr;
            return selection;
        };
        controller = std::make_unique<Controller>(environment);
    }

    fs::path image(const std::string& name)
    {
        const fs::path file = dir / name;
        test::makeImage(file, 40, 30);
        return file;
    }

    Model& model() { return controller->model(); }
    bool visible() { return controller->isPanelVisible(); }
    bool closedAfterFade()
    {
        return waitUntil([&] { return controller->panel() && !controller->panel()->isVisible(); }, 2000);
    }

    test::TempDir dir;
    bool trusted = true;
    bool onboarded = true;
    bool guideVisible = false;
    int guideShown = 0;
    bool grabbedWhileFetching = false;
    FinderSelection::Result selection;
    Controller::Environment environment;
    std::unique_ptr<Controller> controller;
};

TEST_F(QuickController, EachEntryShowsTheRingOrTheMessageThatSaysWhyNot)
{
    const fs::path a = image("a.jpg");
    const fs::path b = image("b.jpg");
    fs::create_directories(dir / "folder" / "inner");
    const fs::path c = dir / "folder" / "inner" / "c.jpg";
    test::makeImage(c, 20, 20);
    fs::create_directories(dir / "empty");
    struct Case {
        const char* name;
        FinderSelection::Result selection;
        std::optional<Problem> problem;
        std::vector<fs::path> files;
    };
    const Case cases[] = {
        {"automation refused", {false, {}}, Problem::notAllowed, {}},
        {"nothing selected", {true, {}}, Problem::noSelection, {}},
        {"two images", {true, {a, b}}, std::nullopt, {a, b}},
        {"a folder becomes the files beneath it", {true, {a, dir / "folder"}}, std::nullopt, {a, c}},
        {"an empty folder is unsupported", {true, {dir / "empty"}}, Problem::unsupported, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection = c.selection;
        controller->showForFinderSelection();
        EXPECT_TRUE(visible());
        EXPECT_EQ(model().problem(), c.problem);
        std::vector<fs::path> shown;
        for (const auto& item : model().files())
            shown.push_back(item.url);
        if (!c.problem) {
            EXPECT_EQ(shown, c.files);
        }
        // Taken once the first frame is out.
        EXPECT_TRUE(waitUntil([&] { return QWidget::keyboardGrabber() == controller->panel(); }, 5000));
    }

    controller->show({});
    EXPECT_EQ(model().problem(), Problem::noSelection);
    const QSize pill = controller->panel()->size();
    EXPECT_GE(pill.width(), 280);
    EXPECT_EQ(pill.height(), 56);
}

TEST_F(QuickController, TheSelectionIsReadWithoutThePanelHoldingTheKeyboard)
{
    controller->show({image("a.png")});
    ASSERT_TRUE(waitUntil([&] { return QWidget::keyboardGrabber() == controller->panel(); }, 5000));
    selection = {true, {}};
    controller->showForFinderSelection();
    EXPECT_FALSE(grabbedWhileFetching) << "the copy shortcut would have gone to the panel";
    EXPECT_TRUE(waitUntil([&] { return QWidget::keyboardGrabber() == controller->panel(); }, 5000));
}

TEST_F(QuickController, ShrinkStartsOnlyWhereShrinkingIsOffered)
{
    const fs::path document = dir / "notes.txt";
    test::writeFile(document, "Some notes\n");
    controller->shrink({document});
    EXPECT_FALSE(model().problem());
    EXPECT_TRUE(std::holds_alternative<Model::Choosing>(model().phase())) << "a run started on a document";
    const auto ids = test::choiceIDs(model());
    EXPECT_FALSE(ids.empty());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "shrink"), 0);

    controller->shrink({image("photo.jpg")});
    EXPECT_FALSE(std::holds_alternative<Model::Choosing>(model().phase())) << "shrinking did not start";
    EXPECT_EQ(model().lastChoice(), QuickChoice::shrink());
    ASSERT_TRUE(test::waitForRunEnd(model()));

    controller->shrink({});
    EXPECT_EQ(model().problem(), Problem::noSelection);
}

TEST_F(QuickController, TheRingOpensCentredOnThePointerInsideTheVisibleFrame)
{
    const QRect visibleFrame = QGuiApplication::primaryScreen()->availableGeometry();
    const std::vector<fs::path> files{image("a.png"), image("b.png")};

    const QPoint middle = visibleFrame.center();
    QCursor::setPos(middle);
    controller->show(files);
    QWidget* panel = controller->panel();
    EXPECT_EQ(panel->size(), controller->panel()->findChild<QuickConvertView*>()->sizeHint());
    EXPECT_LE((QRectF(panel->geometry()).center() - QPointF(middle)).manhattanLength(), 1.0);
    EXPECT_EQ(QCursor::pos(), middle);

    // In the corner the ring is pushed in by 4 and the pointer follows to its centre.
    QCursor::setPos(visibleFrame.topLeft());
    controller->show(files);
    EXPECT_EQ(panel->pos(), visibleFrame.topLeft() + QPoint(4, 4));
    EXPECT_LE((QPointF(QCursor::pos()) - QRectF(panel->geometry()).center()).manhattanLength(), 1.0);

    // The message sits 24 above the pointer and never moves it.
    const QPoint low = visibleFrame.center() + QPoint(0, 100);
    QCursor::setPos(low);
    controller->show({});
    EXPECT_EQ(panel->geometry().bottom() + 1, low.y() - 24);
    EXPECT_EQ(QCursor::pos(), low);
}

TEST_F(QuickController, KeysAimedAtThePanelGoToTheModel)
{
    controller->show({image("a.jpg"), image("b.jpg")});
    QWidget* panel = controller->panel();
    ASSERT_GT(model().choices().size(), 2u);
    ASSERT_EQ(model().selected(), 0);

    QKeyEvent right = test::keyPress(Qt::Key_Right);
    QApplication::sendEvent(panel, &right);
    EXPECT_EQ(model().selected(), 1);
    QKeyEvent escape = test::keyPress(Qt::Key_Escape);
    QApplication::sendEvent(panel, &escape);
    EXPECT_FALSE(visible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "the keyboard stays taken after the close";
    EXPECT_TRUE(closedAfterFade());

    // Once closed, keys are no longer the model's.
    QKeyEvent again = test::keyPress(Qt::Key_Right);
    QApplication::sendEvent(panel, &again);
    EXPECT_EQ(model().selected(), 1);
}

TEST_F(QuickController, ReadyMessageClosesItselfUnlessHoveredOrReplaced)
{
    controller->showReadyIfHidden();
    ASSERT_EQ(model().problem(), Problem::ready);
    settle(Controller::readyCloseMs - 500);
    EXPECT_TRUE(visible());
    EXPECT_TRUE(closedAfterFade());

    // A hovering left true by an earlier ring keeps the message.
    model().setHovering(true);
    controller->showReadyIfHidden();
    settle(Controller::readyCloseMs + 500);
    EXPECT_TRUE(visible());
    model().setHovering(false);
    controller->close();
    ASSERT_TRUE(closedAfterFade());

    // A new showing in the meantime is not closed by the old timer.
    controller->showReadyIfHidden();
    settle(500);
    controller->show({image("a.png")});
    settle(Controller::readyCloseMs);
    EXPECT_TRUE(visible());
    EXPECT_FALSE(model().problem());

    // A reopen while the panel is visible does nothing.
    const int showID = model().showID();
    controller->showReadyIfHidden();
    EXPECT_EQ(model().showID(), showID);
}

TEST_F(QuickController, ResigningKeyClosesUnlessARunWorks)
{
    controller->show({image("a.jpg")});
    QuickModelTestAccess::setPhase(model(), Model::Working{0.3});
    controller->windowDidResignKey();
    EXPECT_TRUE(visible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "a working panel kept the keyboard after a click elsewhere";

    QuickModelTestAccess::setPhase(model(), Model::Done{});
    controller->windowDidResignKey();
    EXPECT_FALSE(visible());
    EXPECT_TRUE(closedAfterFade());

    controller->show({});
    controller->windowDidResignKey();
    EXPECT_FALSE(visible());
}

TEST_F(QuickController, ADesktopsCloseFadesThePanelOutAndKeepsItsWindow)
{
    for (const bool ring : {true, false}) {
        SCOPED_TRACE(ring ? "ring" : "ready message");
        if (ring)
            controller->show({image("a.jpg")});
        else
            controller->showReadyIfHidden();
        ASSERT_TRUE(visible());
        QWidget* panel = controller->panel();
        ASSERT_TRUE(panel->windowHandle());
        // The desktop's close (Alt+F4 on GNOME, where the panel is a window) reaches Qt as a close of the window.
        panel->windowHandle()->close();
        EXPECT_FALSE(visible());
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_TRUE(panel->windowHandle()->handle()) << "the platform window went while the fade runs";
        EXPECT_TRUE(closedAfterFade());
        EXPECT_TRUE(panel->windowHandle()->handle());
    }
    controller->show({image("a.jpg")});
    EXPECT_TRUE(visible());
}

TEST_F(QuickController, StartFollowsOnboardingAndKeyboardAccess)
{
    onboarded = false;
    controller->start();
    EXPECT_EQ(guideShown, 1);
    EXPECT_EQ(controller->panel(), nullptr);
    ASSERT_NE(controller->trigger(), nullptr);
    controller->showReadyIfHidden();
    EXPECT_EQ(guideShown, 2);
    EXPECT_EQ(controller->panel(), nullptr);

    // Onboarded but without keyboard access: the message asking for it, until the grant arrives.
    onboarded = true;
    trusted = false;
    auto waiting = std::make_unique<Controller>(environment);
    waiting->start();
    EXPECT_EQ(waiting->model().problem(), Problem::needsAccessibility);
    EXPECT_TRUE(waiting->isPanelVisible());
    settle(Controller::trustPollMs + 300);
    EXPECT_EQ(waiting->model().problem(), Problem::needsAccessibility);
    // The user dismisses the message and grants access: the ready message shows.
    waiting->windowDidResignKey();
    trusted = true;
    EXPECT_TRUE(waitUntil([&] { return waiting->model().problem() == Problem::ready; }, 2 * Controller::trustPollMs));

    // With the guide open, the grant shows nothing of the panel's own.
    trusted = false;
    auto guided = std::make_unique<Controller>(environment);
    guided->start();
    guided->close();
    guideVisible = true;
    trusted = true;
    settle(2 * Controller::trustPollMs);
    EXPECT_EQ(guided->model().problem(), Problem::needsAccessibility);
    EXPECT_FALSE(guided->isPanelVisible());
}

} // namespace
} // namespace morphlane
