// Morphlane's program entry. The one-job switches are decided before any GUI object exists, so
// "morphlane --run crop.1x1 photo.jpg" works without a display.
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/ToolMode.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace morphlane;
    const std::vector<std::string> arguments(argv, argv + argc);
    if (CommandLine::wantsReset(arguments))
        return CommandLine::reset();
    if (const auto request = CommandLine::toolRequest(arguments))
        return ToolMode::run(argc, argv, *request);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    delegate.start();
    return QApplication::exec();
}
