#include "wayland/AtspiSelection.h"

#include "FileManagers.h"
#include "platform/LatencyTrace.h"
#include "wayland/AtspiTree.h"

#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace morphlane::wayland {
namespace {

// Runs `work` on Qt's thread pool and waits for it in a local event loop that leaves user input queued; nothing
// after `timeout` (the work then finishes unobserved).
template <typename T>
std::optional<T> offThread(std::function<std::optional<T>()> work, std::chrono::milliseconds timeout)
{
    struct Shared {
        std::mutex mutex;
        std::optional<T> result;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    QThreadPool::globalInstance()->start([shared, work = std::move(work)] {
        std::optional<T> result = work();
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->done = true;
    });
    auto finished = [&shared] {
        const std::lock_guard lock(shared->mutex);
        return shared->done;
    };
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!finished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    LatencyTrace::mark(finished() ? "atspi: answered in time" : "atspi: timed out");
    const std::lock_guard lock(shared->mutex);
    return shared->done ? shared->result : std::nullopt;
}

// Each reading has a bus connection of its own.
QString connectionName()
{
    static std::atomic<int> count{0};
    return QStringLiteral("morphlane-atspi-%1").arg(++count);
}

bool isFileManager(const AtspiTree::Frame& frame)
{
    const std::string application = frame.application.toStdString();
    return isFileManagerWindowClass(application, application);
}

void markFront(const AtspiTree::Front& front)
{
    LatencyTrace::mark(front.frame     ? "atspi: active window found"
                       : front.unknown ? "atspi: a window did not answer"
                                       : "atspi: no active window");
}

} // namespace

std::optional<AtspiSelection::Reading> AtspiSelection::read(std::chrono::milliseconds timeout)
{
    return offThread<Reading>(
        []() -> std::optional<Reading> {
            AtspiTree tree(connectionName());
            if (!tree.isConnected())
                return std::nullopt;
            const AtspiTree::Front front = tree.front();
            markFront(front);
            if (front.unknown)
                return std::nullopt;
            if (!front.frame || !isFileManager(*front.frame))
                return Reading{false, std::nullopt};
            return Reading{true, tree.selectedPaths(*front.frame)};
        },
        timeout);
}

std::optional<bool> AtspiSelection::fileManagerInFront(std::chrono::milliseconds timeout)
{
    return offThread<bool>(
        []() -> std::optional<bool> {
            AtspiTree tree(connectionName());
            if (!tree.isConnected())
                return std::nullopt;
            const AtspiTree::Front front = tree.front();
            markFront(front);
            if (front.unknown)
                return std::nullopt;
            return front.frame && isFileManager(*front.frame);
        },
        timeout);
}

bool AtspiActiveWindow::isFileManagerFrontmost()
{
    return AtspiSelection::fileManagerInFront().value_or(false);
}

} // namespace morphlane::wayland
