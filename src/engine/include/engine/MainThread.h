#pragma once

#include <functional>

namespace morphlane {

/// Runs `work` on the application's GUI thread and returns when it has finished. Installed once by the
/// application, for work that may only run on that thread (windows, the clipboard, pixmaps). No engine
/// operation needs it: documents are laid out and drawn on the converting thread.
using MainThreadRunner = std::function<void(const std::function<void()>& work)>;

/// Installs `runBlocking` as the way to reach the GUI thread; the calling thread is taken to be that thread.
/// An empty function removes the runner. Call it before any conversion starts.
void setMainThreadRunner(MainThreadRunner runBlocking);

/// Installs a runner that hands work to the running Qt application's thread through its event loop and
/// waits. Call it on that thread, once the application object exists.
void installApplicationMainThreadRunner();

/// Runs `work` on the GUI thread and waits for it: inline when no runner is installed or when the caller
/// already is on that thread. An exception thrown by `work` is rethrown here, in the caller's thread.
void runOnMainThread(const std::function<void()>& work);

} // namespace morphlane
