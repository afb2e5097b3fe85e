// Morphlane's program entry. The one-job switches are decided before any GUI object exists, so
// "morphlane --run crop.1x1 photo.jpg" works without a display.
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/ToolMode.h"
#include "engine/NewFile.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace morphlane;
    const std::vector<std::string> arguments(argv, argv + argc);
    // Stopped or quitting, the program leaves no half-written result and no ffmpeg writing on.
    abandonUnfinishedWritesOnExit();
    if (CommandLine::wantsReset(arguments))
        return CommandLine::reset();
    if (const auto request = CommandLine::toolRequest(arguments))
        return ToolMode::run(argc, argv, *request);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    delegate.start();
    const int status = QApplication::exec();
    // Conversions still running are given up now rather than waited for when the thread pool goes.
    abandonUnfinishedWrites();
    return status;
}
