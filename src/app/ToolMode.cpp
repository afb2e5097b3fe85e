#include "app/ToolMode.h"

#include "app/Preferences.h"
#include "engine/Tool.h"
#include "engine/Tools.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <iostream>

namespace morphlane::ToolMode {
namespace {

// Library messages may run over several lines; the tool mode prints exactly one.
std::string oneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

int run(int& argc, char** argv, const CommandLine::ToolRequest& request)
{
    const std::optional<Tool> tool = Tool::fromID(request.toolID);
    if (!tool) {
        std::cout << CommandLine::unknownToolLine(request.toolID) << '\n' << std::flush;
        return 2;
    }
    QCoreApplication application(argc, argv);
    const FileKind kind = detectFileKind(request.file);
    const ConvertOptions options = Preferences::shared().convertOptions();

    QThreadPool::globalInstance()->start([file = request.file, kind, tool = *tool, options] {
        std::string line;
        try {
            line = "OK " + CommandLine::printedPath(Tools::run(file, kind, tool, options, [](double) {}));
        } catch (const std::exception& error) {
            line = "ERR " + oneLine(error.what());
        } catch (...) {
            line = "ERR The tool failed for an unknown reason";
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [line] {
                std::cout << line << '\n' << std::flush;
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}

} // namespace morphlane::ToolMode
