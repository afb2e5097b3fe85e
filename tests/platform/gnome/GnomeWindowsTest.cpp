#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "GnomeSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>

using namespace morphlane::test;

// The program's windows closed by GNOME Shell (as its close button, Alt+F4 or the overview do) at moments spread
// over their opening, while they animate: each time the window goes, and the program runs on and can open it again.
TEST(GnomeWindows, ClosedByTheShellWhileTheyAnimateTheProgramRunsOn)
{
    QProcess morphlane;
    startMorphlaneWithoutWindows(morphlane);
    if (HasFatalFailure())
        return;
    const auto closeAll = [] {
        return shellEval(QStringLiteral("global.get_window_actors().map(a => a.meta_window)"
                                        ".filter(w => w.get_wm_class() == 'morphlane')"
                                        ".forEach(w => w.delete(global.get_current_time()))"))
            .has_value();
    };
    // The drop window, the settings window and the guide, each asked of the running program.
    for (const char* window : {"--window", "--settings", "--welcome"}) {
        for (int close = 0; close < 10; ++close) {
            SCOPED_TRACE(std::string(window) + " close " + std::to_string(close + 1));
            ASSERT_EQ(run(QStringLiteral(MORPHLANE_EXECUTABLE), {QString::fromLatin1(window)}), 0);
            ASSERT_TRUE(waitUntil([] { return !morphlaneWindows().empty(); }, 60000)) << "the window never showed";
            settle(150 * close);
            ASSERT_TRUE(closeAll());
            ASSERT_TRUE(waitUntil([] { return morphlaneWindows().empty(); }, 60000)) << "the window stayed";
            // A crash shows a moment after the close, when the repaint queued before it runs.
            settle(500);
            ASSERT_EQ(morphlane.state(), QProcess::Running) << "the program ended after the shell's close";
        }
    }
    endMorphlane(morphlane);
}
