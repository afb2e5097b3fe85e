#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace morphlane::test {

/// Processes events until `condition` holds or `timeoutMs` passed; gives the condition's last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
/// Processes events for `ms` milliseconds (to show that something does not happen).
void settle(int ms);
/// Runs a program to its end with an argument list (and `input` on its standard input), keeping this process's
/// windows and clipboard answering meanwhile; its exit status (-1 when it could not run or took over a minute).
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
        const QByteArray& input = {});

} // namespace morphlane::test
