/*
 * Links the version check and the self-update to the window: it holds the notice and download
 * state that the screens read, waits for the member or a drawn frame on behalf of the flows, and
 * ends the program. The start-up check and the update-required notice are coroutines whose tasks
 * are kept here, so neither runs twice at the same time. The flows come back in through the port
 * methods to show, wait and exit.
 */
#include "account/updatebinding.h"

#include "account/autoupdateflow.h"
#include "account/memberlogin.h"
#include "account/versiontext.h"
#include "common/logcategories.h"
#include "common/programexit.h"
#include "common/shellport.h"
#include "common/signalwait.h"

#include <QQuickWindow>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

// How often a notice that waits for its button looks whether the window is still there.
constexpr std::chrono::milliseconds noticePoll = 1000ms;
// The download starts after the dialog's first frame, and the installer after the frame
// of the full bar, or after this when no frame comes.
constexpr std::chrono::milliseconds dialogFrameLimit = 1000ms;

// Nobody awaits the update flows: a failure is logged rather than lost.
QCoro::Task<> logFailureOf(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcAccount) << what << "failed:" << error.what();
    }
}

// Empty means never started. A finished task is ready, so the next start may replace it with
// emplace.
bool isRunning(const std::optional<QCoro::Task<>> &task)
{
    return task && !task->isReady();
}

} // namespace

UpdateBinding::UpdateBinding(ShellPort &shell, MemberLogin &login,
                             std::function<QWindow *()> window, QObject *parent)
    : AutoUpdatePort(parent)
    , m_shell(shell)
    , m_login(login)
    , m_window(std::move(window))
    , m_exitHandler([](int code) { requestProgramExit(code); })
{}

void UpdateBinding::closeNotice()
{
    if (!m_notice)
        return;
    m_notice.reset();
    Q_EMIT noticeChanged();
}

void UpdateBinding::startStartupCheck()
{
    if (isRunning(m_startupCheck))
        return;
    QCoro::Task<> check = runAutoUpdate(this, m_check, defaultInstallerFolder());
    m_startupCheck.emplace(logFailureOf(std::move(check), "start-up update check"));
}

QCoro::Task<std::optional<QString>> UpdateBinding::newerPublishedVersion()
{
    // The copy lives in the coroutine frame, so the check does not depend on this binding's member
    // during the wait.
    const PublishedVersionCheck check = m_check;
    const std::optional<VersionInfo> info = co_await check.checkPublishedVersion();
    // No answer and a version that is not newer both give none, so the login sees no difference
    // between them.
    if (!info || !isNewerVersion(info->newver))
        co_return std::nullopt;
    co_return info->newver;
}

void UpdateBinding::runUpdateRequired()
{
    if (isRunning(m_updateRequired))
        return;
    QCoro::Task<> notice = showUpdateRequiredAndExit(this);
    m_updateRequired.emplace(logFailureOf(std::move(notice), "update-required notice"));
}

void UpdateBinding::setExitHandler(ExitHandler handler)
{
    m_exitHandler = std::move(handler);
}

bool UpdateBinding::hasWindow() const
{
    return !m_windowDestroyed && m_window() != nullptr;
}

bool UpdateBinding::isExiting() const
{
    return m_shell.isExiting();
}

QCoro::Task<> UpdateBinding::showUpdateNotice(QString title, QString text, QString button)
{
    // Each notice has its own number. When notice 2 replaces notice 1, the wait for 1 sees
    // generation 2 and ends instead of lasting until 2 is closed.
    const quint64 generation = ++m_noticeGeneration;
    m_notice = Notice{std::move(title), std::move(text), std::move(button), generation};
    Q_EMIT noticeChanged();
    const QPointer<UpdateBinding> self(this);
    // self is tested first on each pass, because the binding may be destroyed during the wait.
    // closeNotice ends the wait at once through noticeChanged; a lost window is noticed at the
    // next poll.
    while (self && self->hasWindow() && self->m_notice &&
           self->m_notice->generation == generation) {
        QCoro::Task<> waiting = waitForAnySignal(
            self.data(), noticePoll, &UpdateBinding::noticeChanged, &QObject::destroyed);
        co_await std::move(waiting);
    }
}

void UpdateBinding::markExiting()
{
    m_shell.setExiting(true);
    m_shell.refresh();
}

void UpdateBinding::destroyWindowAndExit(int code)
{
    // Set first, since deleteLater leaves the window standing until the event loop reaches it, and
    // hasWindow must already say no.
    m_windowDestroyed = true;
    // Later, not now: this binding lives inside the window it takes down.
    if (QWindow *window = m_window())
        window->deleteLater();
    m_exitHandler(code);
}

void UpdateBinding::clearStartupCheckPending()
{
    m_login.finishStartupVersionCheck();
}

void UpdateBinding::rememberDownloadLink(const QString &link)
{
    m_downloadLink = link;
}

QCoro::Task<> UpdateBinding::openDownloadDialog(VersionInfo, InstallerDownloadProgress *progress)
{
    if (!hasWindow())
        co_return;
    // Only a QPointer is kept: the progress object is not owned here, and the pointer turns null
    // when that object is destroyed. The signal goes out before the wait, so that the dialog can
    // be in the frame waited for.
    m_download = progress;
    Q_EMIT downloadChanged();
    co_await awaitDownloadDialogDrawn();
}

QCoro::Task<> UpdateBinding::awaitDownloadDialogDrawn()
{
    // Null when there is no window or it is not a QQuickWindow; no frame can be awaited then and
    // the flow goes on.
    const QPointer<QQuickWindow> window = qobject_cast<QQuickWindow *>(m_window());
    if (!window || !m_download)
        co_return;
    // Asks for a repaint, since a scene without changes may swap no frame and the wait would run
    // to its limit.
    window->update();
    QCoro::Task<> drawn = waitForAnySignal(window.data(), dialogFrameLimit,
                                           &QQuickWindow::frameSwapped, &QObject::destroyed);
    co_await std::move(drawn);
}

void UpdateBinding::closeDownloadDialog()
{
    // A second close finds null and emits nothing.
    if (!m_download)
        return;
    m_download = nullptr;
    Q_EMIT downloadChanged();
}

} // namespace kavnir
