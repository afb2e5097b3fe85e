#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <type_traits>
#include <utility>

namespace morphlane::Background {

/// Calls `deliver(*receiver)` on the GUI thread, from any thread, unless `receiver` has been destroyed by then.
/// The call is queued: it never runs inside the caller, even on the GUI thread.
template <typename Receiver, typename Deliver> void post(const QPointer<Receiver>& receiver, Deliver deliver)
{
    // The application object is the context: it lives on the GUI thread for the whole run, and the receiver is
    // checked there, where it is destroyed, never from the posting thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, deliver = std::move(deliver)]() mutable {
            if (receiver)
                deliver(*receiver);
        },
        Qt::QueuedConnection);
}

/// Runs `work()` on the global thread pool, then hands its result to `deliver(*receiver, result)` (or calls
/// `deliver(*receiver)` for work without a result) on the GUI thread, provided `receiver` still exists then.
/// `work` must not touch `receiver`; exceptions are `work`'s to catch.
template <typename Receiver, typename Work, typename Deliver> void run(Receiver* receiver, Work work, Deliver deliver)
{
    const QPointer<Receiver> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), deliver = std::move(deliver)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            post(guard, std::move(deliver));
        } else {
            post(guard, [deliver = std::move(deliver), result = work()](Receiver& self) mutable {
                deliver(self, std::move(result));
            });
        }
    });
}

} // namespace morphlane::Background
