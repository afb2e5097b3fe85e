#include "onboarding/OnboardingController.h"
#include "EventLoopWait.h"
#include "OnboardingTestSupport.h"
#include "OnboardingView.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace morphlane {
namespace {

namespace fs = std::filesystem;
using Step = OnboardingModel::Step;
using Practice = OnboardingModel::Practice;
using test::FakeSession;

// A controller over a fake session; the login item is the real XDG autostart entry of the test's home.
struct ControllerFixture {
    FakeSession session;
    QStringList arguments{QStringLiteral("morphlane")};
    std::optional<QRect> trayIcon;
    std::vector<SystemSound> sounds;
    OnboardingController controller{environment()};

    OnboardingController::Environment environment()
    {
        OnboardingController::Environment environment;
        environment.arguments = [this] { return arguments; };
        environment.trusted = [this] { return session.trusted; };
        environment.defaults = &session.defaults;
        environment.trayIcon = [this] { return trayIcon; };
        environment.play = [this](SystemSound sound) { sounds.push_back(sound); };
        environment.model = session.environment();
        return environment;
    }
    OnboardingView* view() const { return controller.window()->findChild<OnboardingView*>(); }
    bool complete() { return session.defaults.boolOrFalse(OnboardingController::completeKey); }
    void finish()
    {
        controller.model()->setStep(Step::finale);
        view()->settle();
        view()->primaryButton()->click();
    }
};

fs::path autostartEntry()
{
    return fs::path(QDir::homePath().toStdString()) / ".config/autostart/morphlane.desktop";
}

TEST(OnboardingController, LaunchArgumentsChooseTheStepAndThePractice)
{
    struct Case {
        QStringList arguments;
        Step step;
        Practice practice;
    };
    const QString program = QStringLiteral("/usr/bin/morphlane");
    const Case cases[] = {
        {{program, QStringLiteral("--onboarding-step=3")}, Step::permissions, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=0")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=4")}, Step::finale, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=+2")}, Step::tryIt, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=9")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=-1")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=a")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=2x")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step= 2")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=99999999999999999999")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=1"), QStringLiteral("--onboarding-step=3")},
         Step::permissions,
         Practice::waiting},
        {{program, QStringLiteral("--onboarding-step=1"), QStringLiteral("--onboarding-step=7")},
         Step::problem,
         Practice::waiting},
        {{program, QStringLiteral("--practice=done"), QStringLiteral("--onboarding-step=2")},
         Step::tryIt,
         Practice::done},
        {{program, QStringLiteral("--practice=done"), QStringLiteral("--practice=open")}, Step::hello, Practice::open},
        {{program, QStringLiteral("--practice=open"), QStringLiteral("--practice=done")}, Step::hello, Practice::done},
        {{program, QStringLiteral("--practice=working")}, Step::hello, Practice::waiting},
        {{program, QStringLiteral("--onboarding-step"), QStringLiteral("3")}, Step::hello, Practice::waiting},
    };
    for (const Case& c : cases) {
        FakeSession session;
        const auto model = session.makeModel();
        OnboardingController::applyLaunchArguments(c.arguments, *model);
        EXPECT_EQ(model->step(), c.step) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(model->practice(), c.practice) << c.arguments.join(u' ').toStdString();
    }
}

TEST(OnboardingController, ShrinksIntoTheTrayIconOrTheTopRightCorner)
{
    const QRect screen(0, 30, 1920, 1050);
    EXPECT_EQ(OnboardingController::shrinkTarget(QRect(1800, 0, 24, 24), screen), QRect(1812 - 18, 12 - 11, 36, 22));
    EXPECT_EQ(OnboardingController::shrinkTarget(std::nullopt, screen), QRect(1920 - 18, 30 - 11, 36, 22));
    EXPECT_EQ(OnboardingController::shrinkTarget(QRect(), screen), QRect(1920 - 18, 30 - 11, 36, 22));
}

TEST(OnboardingController, ShowingTwiceKeepsTheStepAndOneKeyFilter)
{
    ControllerFixture f;
    f.arguments << QStringLiteral("--onboarding-step=2");
    f.controller.show();
    ASSERT_TRUE(f.controller.isVisible());
    QWidget* window = f.controller.window();
    EXPECT_EQ(window->size(), QSize(720, 520));
    EXPECT_TRUE(f.controller.model()->isPolling());
    f.controller.model()->next();
    f.controller.show();
    EXPECT_EQ(f.controller.window(), window);
    EXPECT_EQ(f.controller.model()->step(), Step::permissions);

    // One filter: a single key press counts once.
    f.controller.model()->setStep(Step::hello);
    f.controller.model()->setHelloReady(true);
    QTest::keyPress(window->windowHandle(), Qt::Key_A);
    EXPECT_EQ(f.controller.model()->advanceRequest(), 1);
}

TEST(OnboardingController, KeysOfTheGuideWindowReachTheModel)
{
    struct Case {
        const char* name;
        Shortcut shortcut;
        void (*press)(QWindow*);
        QSet<QString> heldAfterPress;
    };
    const Case cases[] = {
        {"modifier-only shortcut",
         Shortcut::presets()[0],
         [](QWindow* window) {
             QTest::keyPress(window, Qt::Key_Shift);
             QTest::keyPress(window, Qt::Key_Control, Qt::ShiftModifier);
         },
         {QStringLiteral("Shift"), QStringLiteral("Ctrl")}},
        {"key shortcut",
         Shortcut{0x80000 | 0x100000, std::uint16_t(49), QStringLiteral("Space")},
         [](QWindow* window) {
             QTest::keyPress(window, Qt::Key_Alt);
             QTest::keyPress(window, Qt::Key_Control, Qt::AltModifier);
             QTest::keyPress(window, Qt::Key_Space, Qt::AltModifier | Qt::ControlModifier);
         },
         {QStringLiteral("Alt"), QStringLiteral("Ctrl"), QStringLiteral("Space")}},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        f.session.shortcut = c.shortcut;
        f.arguments << QStringLiteral("--onboarding-step=2");
        f.controller.show();
        QWindow* window = f.controller.window()->windowHandle();
        c.press(window);
        EXPECT_EQ(f.controller.model()->heldKeys(), c.heldAfterPress) << c.name;
        if (c.shortcut.keyCode) {
            QTest::keyRelease(window, Qt::Key_Space, Qt::AltModifier | Qt::ControlModifier);
            QTest::keyRelease(window, Qt::Key_Control, Qt::AltModifier | Qt::ControlModifier);
            QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier);
        } else {
            QTest::keyRelease(window, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
            QTest::keyRelease(window, Qt::Key_Shift, Qt::ShiftModifier);
        }
        EXPECT_TRUE(f.controller.model()->heldKeys().isEmpty()) << c.name;
        EXPECT_EQ(f.controller.model()->practice(), Practice::open) << c.name;
    }
}

TEST(OnboardingController, ClosingCompletesTheGuideOnlyWithKeyboardAccess)
{
    // Its close button, and the desktop (which reaches Qt as a close of the platform window).
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> closers = {
        {"close button", [](QWidget* window) { window->close(); }},
        {"desktop", [](QWidget* window) { window->windowHandle()->close(); }},
    };
    for (const auto& [closer, close] : closers)
        for (const bool trusted : {false, true}) {
            SCOPED_TRACE(std::string(closer) + (trusted ? ", trusted" : ", not trusted"));
            ControllerFixture f;
            f.session.trusted = trusted;
            int closed = 0;
            QObject::connect(&f.controller, &OnboardingController::closed, [&] { ++closed; });
            f.controller.show();
            f.controller.model()->setStep(Step::problem);
            QPointer<OnboardingModel> model = f.controller.model();
            QPointer<QWidget> window = f.controller.window();
            ASSERT_TRUE(window->windowHandle());
            close(window);
            EXPECT_EQ(closed, 1);
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(f.controller.window(), nullptr);
            EXPECT_EQ(f.controller.model(), nullptr);
            EXPECT_EQ(f.complete(), trusted);
            // The platform window goes only with the window itself: the scenes' repaint queued before the close
            // must still find it.
            EXPECT_TRUE(window->windowHandle()->handle());
            ASSERT_TRUE(test::waitUntil([&] { return model.isNull() && window.isNull(); }, 2000));
            EXPECT_EQ(closed, 1);

            // Reopened: a fresh guide, the launch arguments applied again.
            f.arguments << QStringLiteral("--onboarding-step=1");
            f.controller.show();
            EXPECT_EQ(f.controller.model()->step(), Step::problem);
            EXPECT_EQ(f.controller.model()->practice(), Practice::waiting);
        }
}

TEST(OnboardingController, FinishingRecordsCompletionAppliesTheLoginChoiceAndShrinksAway)
{
    fs::remove(autostartEntry());
    for (const bool openAtLogin : {true, false}) {
        ControllerFixture f;
        f.trayIcon = QRect(1000, 0, 24, 24);
        f.controller.show();
        f.controller.model()->setOpenAtLogin(openAtLogin);
        f.finish();
        EXPECT_TRUE(f.complete());
        EXPECT_EQ(fs::exists(autostartEntry()), openAtLogin);
        EXPECT_EQ(f.sounds, std::vector<SystemSound>{SystemSound::pop});
        EXPECT_TRUE(f.controller.isVisible()); // shrinking
        ASSERT_TRUE(test::waitUntil([&] { return f.controller.window() == nullptr; }, 3000));
    }
}

TEST(OnboardingController, ALoginItemThatCannotBeWrittenIsLoggedAndTheGuideStillFinishes)
{
    const fs::path autostart = autostartEntry().parent_path();
    fs::remove_all(autostart);
    test::writeFile(autostart, "not a folder");
    QStringList warnings;
    static QStringList* captured = nullptr;
    captured = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                captured->append(text);
        });

    ControllerFixture f;
    f.controller.show();
    f.finish();
    qInstallMessageHandler(previous);
    fs::remove(autostart);

    EXPECT_TRUE(f.complete());
    const QStringList logged = warnings.filter(QStringLiteral("login item"));
    ASSERT_EQ(logged.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(logged.front().startsWith(QLatin1String("Morphlane login item: "))) << logged.front().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return f.controller.window() == nullptr; }, 3000));
}

} // namespace
} // namespace morphlane
