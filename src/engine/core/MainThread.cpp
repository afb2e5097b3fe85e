#include "engine/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace morphlane {

namespace {

struct RunnerState {
    std::mutex lock;
    MainThreadRunner runner;
    std::thread::id thread;
};

RunnerState& state()
{
    static RunnerState s;
    return s;
}

} // namespace

void setMainThreadRunner(MainThreadRunner runBlocking)
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.runner = std::move(runBlocking);
    s.thread = std::this_thread::get_id();
}

void installApplicationMainThreadRunner()
{
    setMainThreadRunner([](const std::function<void()>& work) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            work();
            return;
        }
        QMetaObject::invokeMethod(
            app, [&work] { work(); }, Qt::BlockingQueuedConnection);
    });
}

void runOnMainThread(const std::function<void()>& work)
{
    MainThreadRunner runner;
    {
        auto& s = state();
        std::lock_guard guard(s.lock);
        if (s.runner && s.thread != std::this_thread::get_id())
            runner = s.runner;
    }
    if (!runner) {
        work();
        return;
    }
    std::exception_ptr failure;
    bool ran = false;
    runner([&] {
        ran = true;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    if (!ran) // a runner that dropped the work must not look like success
        throw std::runtime_error("The main thread did not run the work");
}

} // namespace morphlane
