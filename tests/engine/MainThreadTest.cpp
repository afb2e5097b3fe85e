// Handing work to the GUI thread: inline without a runner, through the event loop with one, exceptions
// carried back to the caller.
#include "engine/MainThread.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace morphlane {
namespace {

/// Runs `work` on a worker thread while this (GUI) thread keeps its event loop turning.
void onWorker(const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] {
        work();
        done = true;
    });
    worker->start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
}

class MainThread : public testing::Test {
protected:
    void TearDown() override { setMainThreadRunner({}); }
};

TEST_F(MainThread, withoutRunnerWorkRunsInline)
{
    std::thread::id ranOn;
    std::thread::id caller;
    onWorker([&] {
        caller = std::this_thread::get_id();
        runOnMainThread([&] { ranOn = std::this_thread::get_id(); });
    });
    EXPECT_EQ(ranOn, caller);
}

TEST_F(MainThread, applicationRunnerMovesWorkToTheGuiThread)
{
    installApplicationMainThreadRunner();
    QThread* ranOn = nullptr;
    onWorker([&] { runOnMainThread([&] { ranOn = QThread::currentThread(); }); });
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST_F(MainThread, onTheGuiThreadItselfWorkRunsInline)
{
    installApplicationMainThreadRunner();
    bool ran = false;
    runOnMainThread([&] { ran = true; }); // would wait for ever if it queued to itself
    EXPECT_TRUE(ran);
}

TEST_F(MainThread, exceptionReachesTheCallerUnchanged)
{
    installApplicationMainThreadRunner();
    std::string caught;
    onWorker([&] {
        try {
            runOnMainThread([] { throw ConvertError("Couldn't read this document"); });
        } catch (const ConvertError& error) {
            caught = error.what();
        }
    });
    EXPECT_EQ(caught, "Couldn't read this document");
}

TEST_F(MainThread, documentConversionFromAWorkerThread)
{
    installApplicationMainThreadRunner();
    test::TempDir dir;
    test::writeFile(dir / "in.md", "# Title\nSome **bold** text");
    onWorker([&] { DocumentConverter::convert(dir / "in.md", OutputFormat::docx, dir / "out.docx"); });
    EXPECT_GT(std::filesystem::file_size(dir / "out.docx"), 0u);
}

} // namespace
} // namespace morphlane
