/*
 * Decides whether a newer version is installed automatically, by hand or not at all, and ends the
 * program on the update paths. runAutoUpdate asks for the published version, records the attempt
 * and hands over to handOffToInstaller, which downloads, starts the installer and exits; failures
 * on that path turn to runManualDownload. The flow is a chain of coroutines, and since the window
 * may go during a wait, canGoOn decides whether to continue. An exit marks the port as exiting
 * before the window is destroyed, so that other flows stop at the same test.
 */
#include "account/autoupdateflow.h"

#include "account/installerdownload.h"
#include "account/installerdownloadprogress.h"
#include "account/installerlaunch.h"
#include "account/openurlexternally.h"
#include "account/updatelogging.h"
#include "account/versiontext.h"
#include "buildsettings.h"
#include "common/clock.h"
#include "common/isodatetime.h"
#include "common/signalwait.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "system/launchersettings.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>
#include <memory>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

const QString noticeTitle = u"프로그램 업데이트 안내"_qs;
// How often a wait for the member's choice looks whether the window is still there.
constexpr std::chrono::milliseconds choicePoll = 1000ms;

template<typename Port>
bool canGoOn(const QPointer<Port> &port)
{
    // The pointer is tested first because the port may already be deleted. isExiting ends this
    // flow when another one has begun the exit.
    return port && port->hasWindow() && !port->isExiting();
}

QString settingName()
{
    return QString::fromUtf16(lastAutoUpdateSettingName);
}

// The member either gives up on the failed download or the window goes.
QCoro::Task<> awaitManualChoice(QPointer<AutoUpdatePort> port,
                                QPointer<InstallerDownloadProgress> progress)
{
    bool chosen = false;
    // This connection stays for the whole loop, so a click between two waits is not lost. It
    // writes to a local variable and must be cut before the function returns.
    const auto connection =
        QObject::connect(progress, &InstallerDownloadProgress::manualDownloadChosen, progress,
                         [&chosen] { chosen = true; });
    while (!chosen && progress && canGoOn(port)) {
        QCoro::Task<> waiting = waitForAnySignal(progress.data(), choicePoll,
                                                 &InstallerDownloadProgress::manualDownloadChosen);
        co_await std::move(waiting);
    }
    QObject::disconnect(connection);
}

// The dialog's part: the installer file, or none when it did not come. The dialog stays
// open with its full bar on success; the flow closes it or the window goes with it.
QCoro::Task<std::optional<QString>> downloadWithDialog(QPointer<AutoUpdatePort> port,
                                                       VersionInfo info, QString installerFolder,
                                                       QPointer<InstallerDownloadProgress> progress)
{
    QCoro::Task<> opening = port->openDownloadDialog(info, progress.data());
    co_await std::move(opening);
    // An empty result also stands for a vanished window; handOffToInstaller tells the cases apart
    // with its own canGoOn.
    if (!canGoOn(port) || !progress)
        co_return std::nullopt;
    // The callback holds a QPointer, so a late progress report after the object is gone does
    // nothing.
    InstallerProgress report = [progress](qint64 received, std::optional<qint64> total) {
        if (progress)
            progress->report(received, total);
    };
    QCoro::Task<InstallerDownload> downloading =
        downloadInstaller(QUrl(info.newlink), std::move(report), installerFolder);
    const InstallerDownload download = co_await std::move(downloading);
    if (!canGoOn(port) || !progress)
        co_return std::nullopt;
    if (download.file) {
        // Waiting for the drawing lets the full bar appear before the installer is started.
        QCoro::Task<> drawing = port->awaitDownloadDialogDrawn();
        co_await std::move(drawing);
        co_return download.file;
    }
    qCWarning(lcUpdate) << "automatic download failed:" << download.errorMessage;
    progress->fail(download.errorMessage);
    QCoro::Task<> choosing = awaitManualChoice(port, progress);
    co_await std::move(choosing);
    if (port)
        port->closeDownloadDialog();
    co_return std::nullopt;
}

// The guard against installing over and over: none when the automatic path may go on
// (the attempt is then on record), else the message of the manual download.
std::optional<QString> refuseRepeatedAttempt()
{
    if (isRecentAutoUpdateAttempt(readLauncherSetting(settingName()), wallClockNow())) {
        return u"자동 업데이트를 최근에 한 번 시도했습니다.\n반복 설치를 막기 위해 5분 동안은\n"
               u"홈페이지 다운로드로 진행합니다."_qs;
    }
    // Recorded before the download begins, so a failed attempt counts too. If it can't be recorded
    // the automatic path is refused, because the next start would know nothing of this attempt and
    // could install again.
    if (!writeLauncherSetting(settingName(), wallClockNow().toLocalTime().toString(Qt::ISODate))) {
        return u"반복 업데이트 방지 정보를 저장하지 못했습니다.\n안전을 위해 자동 업데이트 "
               u"대신\n홈페이지 다운로드로 진행합니다."_qs;
    }
    return std::nullopt;
}

QCoro::Task<> handOffToInstaller(QPointer<AutoUpdatePort> port, VersionInfo info,
                                 QString installerFolder)
{
    // Lives until the window goes or the flow gives up on the installer, so that the
    // dialog shows the finished download while the installer starts.
    const auto progress = std::make_unique<InstallerDownloadProgress>(info.newver);
    QCoro::Task<std::optional<QString>> downloading =
        downloadWithDialog(port, info, installerFolder, progress.get());
    const std::optional<QString> installer = co_await std::move(downloading);
    // Must come before the test for a missing file: a window that is gone would otherwise be taken
    // for a failed download and start the manual path.
    if (!canGoOn(port))
        co_return;
    if (!installer) {
        QCoro::Task<> manual = runManualDownload(
            port.data(), info.newlink,
            u"자동 다운로드가 정상적으로 완료되지 않아\n홈페이지 다운로드로 진행합니다."_qs);
        co_await std::move(manual);
        co_return;
    }
    if (!launchInstallerElevated(*installer)) {
        // The dialog is still open from the successful download and has to go before the notice is
        // shown.
        port->closeDownloadDialog();
        QCoro::Task<> manual =
            runManualDownload(port.data(), info.newlink,
                              u"다운로드는 완료됐지만 설치기를 실행하지 못했습니다.\n"
                              u"홈페이지 다운로드로 다시 진행합니다."_qs);
        co_await std::move(manual);
        co_return;
    }
    co_await sleepAtLeast(timings().installerHandOff);
    if (!canGoOn(port))
        co_return;
    port->markExiting();
    port->destroyWindowAndExit(0);
}

} // namespace

bool isRecentAutoUpdateAttempt(const QString &settingText, const QDateTime &now)
{
    const std::optional<QDateTime> attempt = parseIsoDateTime(settingText.trimmed());
    // The absolute value covers recorded times in the future too: 299 seconds either way is
    // recent, 300 is not, and a time an hour ahead, as after setting the clock back, doesn't
    // block. Empty or unreadable text gives false.
    return attempt && std::abs(attempt->secsTo(now)) < 300;
}

QString defaultInstallerFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"temp"_qs);
}

QCoro::Task<> runAutoUpdate(QPointer<AutoUpdatePort> port, PublishedVersionCheck check,
                            QString installerFolder)
{
    const std::optional<VersionInfo> info = co_await check.checkPublishedVersion();
    if (!canGoOn(port))
        co_return;
    // A check that brings no version is treated like nothing newer, so it doesn't keep logins
    // shut.
    if (!info || !isNewerVersion(info->newver)) {
        port->clearStartupCheckPending();
        co_return;
    }
    qCInfo(lcUpdate) << "newer version published:" << info->newver;
    // Remembered before the guard, so the link is there whichever path follows.
    port->rememberDownloadLink(info->newlink);
    if (const std::optional<QString> message = refuseRepeatedAttempt()) {
        QCoro::Task<> manual = runManualDownload(port.data(), info->newlink, *message);
        co_await std::move(manual);
        co_return;
    }
    QCoro::Task<> handOff = handOffToInstaller(port, *info, installerFolder);
    co_await std::move(handOff);
}

QCoro::Task<> runManualDownload(QPointer<UpdateNoticePort> port, QString link, QString message)
{
    if (!port)
        co_return;
    QCoro::Task<> notice = port->showUpdateNotice(noticeTitle, message, u"수동 다운로드"_qs);
    co_await std::move(notice);
    if (!canGoOn(port))
        co_return;
    openUrlExternally(QUrl(link));
    co_await sleepAtLeast(timings().manualDownloadExit);
    if (!canGoOn(port))
        co_return;
    port->markExiting();
    port->destroyWindowAndExit(0);
}

QCoro::Task<> showUpdateRequiredAndExit(QPointer<UpdateNoticePort> port, QUrl homepage)
{
    if (!port)
        co_return;
    QCoro::Task<> notice = port->showUpdateNotice(
        noticeTitle,
        u"최신버전이 아닌 것 같습니다.\n홈페이지에서 새로 다운로드 설치 후 이용해 주세요."_qs,
        u"확인"_qs);
    co_await std::move(notice);
    if (!canGoOn(port))
        co_return;
    port->markExiting();
    openUrlExternally(homepage);
    port->destroyWindowAndExit(0);
}

QCoro::Task<> showUpdateRequiredAndExit(QPointer<UpdateNoticePort> port)
{
    // Not a coroutine itself: it passes on the other overload's task, which the caller awaits.
    return showUpdateRequiredAndExit(std::move(port), QUrl(QString::fromUtf8(build::homepageUrl)));
}

} // namespace kavnir
