/*
 * Has Windows resynchronize its clock through an elevated w32tm run and reports the outcome in a
 * toast. resyncWindowsClock() awaits syncOnWorker(), whose thread makes the blocking
 * syncWindowsTime() call, so the calling thread stays free. When the run could not start or
 * failed, the date and time settings are opened, and the toast depends on whether that worked.
 * Opening and showing go through ClockResyncActions, so a caller can supply its own.
 */
#include "system/windowstimesync.h"

#include "common/signalwait.h"
#include "common/timings.h"
#include "system/timesyncworker.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>

namespace kavnir {

namespace {

using platform::ElevatedRun;

const QString settingsPage = u"ms-settings:dateandtime"_qs;

// How much longer than the tool's own wait the UI waits for the worker before it stops
// listening; the worker only needs a moment beyond the tool's wait.
constexpr std::chrono::milliseconds workerGrace = std::chrono::seconds(10);

WindowsTimeSyncResult resultOf(const ElevatedRun &run)
{
    switch (run.outcome) {
    case ElevatedRun::Outcome::notStarted:
        return WindowsTimeSyncResult::rejectedOrUnavailable;
    case ElevatedRun::Outcome::timedOut:
        // A run that outlasts its wait does not count as failed, so the user is asked to be
        // patient and the settings page stays closed.
        return WindowsTimeSyncResult::stillRunning;
    case ElevatedRun::Outcome::exited:
        return run.exitCode == 0 ? WindowsTimeSyncResult::synchronized
                                 : WindowsTimeSyncResult::failed;
    case ElevatedRun::Outcome::unknown:
        break;
    }
    return WindowsTimeSyncResult::failed;
}

QCoro::Task<WindowsTimeSyncResult> syncOnWorker(platform::Services services,
                                                std::chrono::milliseconds wait)
{
    auto worker = std::make_unique<TimeSyncWorker>(services, wait);
    // Listen before the worker starts, so an early end cannot be missed. The thread's
    // own end is awaited: once it is seen, the result is there to read.
    QCoro::Task<> ending = waitForAnySignal(worker.get(), wait + workerGrace, &QThread::finished);
    worker->start();
    co_await std::move(ending);
    // The await above ends either with the signal or with its time-out, and this tells the two
    // apart. With a wait of 60 s it listens for at most 70 s.
    if (worker->isFinished()) {
        // finished() is emitted from the thread while it is still winding down. Joining it makes
        // its result visible here and lets the worker be destroyed on return.
        worker->wait();
        co_return worker->result();
    }
    // The worker outlived every bound: leave it to delete itself when it ends.
    TimeSyncWorker *straggler = worker.release();
    QObject::connect(straggler, &QThread::finished, straggler, &QObject::deleteLater);
    // The thread may end between the check above and the connect, and its signal would then go
    // unheard. If both paths fire, the second deleteLater() does no harm.
    if (straggler->isFinished())
        straggler->deleteLater();
    co_return WindowsTimeSyncResult::stillRunning;
}

bool openSettingsPage(const ClockResyncActions &actions)
{
    // Explorer is tried only when the first way is not supplied or reports failure; a process id
    // above 0 counts as opened.
    if (actions.openUrl && actions.openUrl(QUrl(settingsPage)))
        return true;
    return actions.startDetached && actions.startDetached(u"explorer.exe"_qs, {settingsPage}) > 0;
}

QString toastFor(WindowsTimeSyncResult result, bool settingsOpened)
{
    switch (result) {
    case WindowsTimeSyncResult::synchronized:
        return u"Windows 시간 동기화를 완료했습니다. 이제 다시 접속해 주세요."_qs;
    case WindowsTimeSyncResult::stillRunning:
        return u"Windows 시간 동기화가 진행 중입니다. 잠시 기다린 뒤 다시 접속해 주세요."_qs;
    case WindowsTimeSyncResult::rejectedOrUnavailable:
    // Both outcomes lead to manual advice, worded by whether the settings page is already open.
    case WindowsTimeSyncResult::failed:
        break;
    }
    if (settingsOpened)
        return u"자동 동기화 요청을 시작하지 못해 Windows 시간 설정을 열었습니다. [시간 자동 설정]과 [지금 동기화]를 확인해 주세요."_qs;
    return u"Windows 설정 > 시간 및 언어 > 날짜 및 시간에서 직접 동기화해 주세요."_qs;
}

} // namespace

WindowsTimeSyncResult syncWindowsTime(const platform::Services &services,
                                      std::chrono::milliseconds wait)
{
    try {
        if (!services.fileSystem || !services.elevatedRunner)
            return WindowsTimeSyncResult::rejectedOrUnavailable;
        const std::optional<std::string> systemFolder = services.fileSystem->systemDirectory();
        const QString folder =
            systemFolder ? QString::fromStdString(*systemFolder).trimmed() : QString();
        if (folder.isEmpty())
            return WindowsTimeSyncResult::rejectedOrUnavailable;
        // The full path, such as "C:\Windows\System32\w32tm.exe", names the system's own tool, so
        // no search path decides which program runs elevated.
        const QString tool = QDir::toNativeSeparators(folder + u"/w32tm.exe"_qs);
        if (!services.fileSystem->fileExists(tool.toStdString()))
            return WindowsTimeSyncResult::rejectedOrUnavailable;
        return resultOf(services.elevatedRunner->runAndWait(
            tool.toStdString(), "/resync /rediscover",
            QDir::toNativeSeparators(folder).toStdString(), wait));
    } catch (const std::exception &) {
        // This runs inside QThread::run(), where an escaping exception would end the program.
        return WindowsTimeSyncResult::failed;
    }
}

ClockResyncActions defaultClockResyncActions(
    std::function<void(const QString &text, std::chrono::milliseconds duration)> showToast)
{
    ClockResyncActions actions;
    actions.showToast = std::move(showToast);
    actions.openUrl = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    actions.startDetached = [](const QString &program, const QStringList &arguments) {
        qint64 pid = 0;
        // Returns 0 when the start fails, which openSettingsPage() reads as not opened.
        return QProcess::startDetached(program, arguments, QString(), &pid) ? pid : qint64(0);
    };
    return actions;
}

QCoro::Task<void> resyncWindowsClock(QPointer<QObject> view, ClockResyncActions actions)
{
    const std::chrono::milliseconds toastDuration = timings().timeSyncToast;
    const WindowsTimeSyncResult result =
        co_await syncOnWorker(platform::services(), timings().timeSyncWait);
    const bool needsSettings = result == WindowsTimeSyncResult::rejectedOrUnavailable ||
                               result == WindowsTimeSyncResult::failed;
    // The && keeps the page closed after a success or while the sync is still running.
    const bool settingsOpened = needsSettings && openSettingsPage(actions);
    // The view may have been destroyed during the wait, which leaves the QPointer null; the toast
    // is then dropped, though the settings page may already be open.
    if (view && actions.showToast)
        actions.showToast(toastFor(result, settingsOpened), toastDuration);
}

} // namespace kavnir
