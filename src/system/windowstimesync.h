#pragma once

#include "platform/platformservices.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace kavnir {

enum class WindowsTimeSyncResult
{
    synchronized,
    stillRunning,
    rejectedOrUnavailable,
    failed,
};

// Runs the Windows time tool elevated and waits for it up to `wait`. Blocks: call it on a
// worker thread. The tool is looked up in the system folder the OS reports, never through
// an environment variable, so nothing outside the launcher chooses what runs elevated.
WindowsTimeSyncResult syncWindowsTime(const platform::Services &services,
                                      std::chrono::milliseconds wait);

// What the clock resync needs from the shell around it. The controller binds showToast to
// its toast facility; the other two default to the desktop's URL opener and a detached start.
struct ClockResyncActions
{
    std::function<void(const QString &text, std::chrono::milliseconds duration)> showToast;
    std::function<bool(const QUrl &url)> openUrl;
    std::function<qint64(const QString &program, const QStringList &arguments)> startDetached;
};
ClockResyncActions defaultClockResyncActions(
    std::function<void(const QString &text, std::chrono::milliseconds duration)> showToast);

// The "시간 동기화" button's action: resync on a worker, then tell the member how it went
// (opening the Windows date and time settings when the automatic way did not work). Toasts
// are shown only while `view` is still alive.
QCoro::Task<void> resyncWindowsClock(QPointer<QObject> view, ClockResyncActions actions);

} // namespace kavnir
