#include "fakeloginshell.h"

#include "common/launchererror.h"
#include "continuity/parkedartifactcleanup.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace kavnir::test {

FakeLoginShell::FakeLoginShell(QString recoveryFolder)
    : login(*this)
    , form(login.form())
    , countdown(login.countdown())
    , m_recoveryFolder(std::move(recoveryFolder))
{
    sinceCreated.start();
    login.setVersionGate(this);
    login.setSignUpEntrance(this);
    login.setLogoutSessionEnd(this);
    login.setRecoveryStoreSource([this]() -> const RecoveryStore & { return recoveryStore(); });
    login.setRemainingTimeClockReset([this](qint64 minutes) { clockResetTo = minutes; });
}

void FakeLoginShell::setViewIndex(LauncherView::Page page)
{
    viewIndex = page;
    if (page == LauncherView::Lobby && !lobbyShownAfterMs)
        lobbyShownAfterMs = sinceCreated.elapsed();
}

void FakeLoginShell::showToast(const QString &text, std::chrono::milliseconds duration,
                               const QString &)
{
    toasts.append({text, duration, {}});
}

void FakeLoginShell::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                      const QString &title)
{
    timedMessages.append({text, duration, title});
}

QCoro::Task<std::optional<QString>> FakeLoginShell::newerPublishedVersion()
{
    // Answers are read before the wait: the shell may be gone when it ends.
    ++versionChecks;
    const bool fails = versionCheckThrows;
    const std::optional<QString> answer = newerVersion;
    co_await QCoro::sleepFor(0ms);
    if (fails)
        throw LauncherError(u"버전 확인 실패"_qs);
    co_return answer;
}

void FakeLoginShell::runUpdateRequired(const QString &publishedVersion)
{
    updateRequired.append(publishedVersion);
}

const RecoveryStore &FakeLoginShell::recoveryStore()
{
    if (recoveryStoreThrows)
        throw UnsupportedOperationError(u"Windows 보안 저장소 경로를 사용할 수 없습니다."_qs);
    if (!m_store)
        m_store.emplace(m_recoveryFolder.isEmpty() ? openRecoveryStore()
                                                   : RecoveryStore(m_recoveryFolder));
    return *m_store;
}

QCoro::Task<std::optional<QString>> FakeLoginShell::openSignUpPage()
{
    ++signUpPagesOpened;
    const std::optional<QString> answer = signUpResult;
    co_await QCoro::sleepFor(0ms);
    co_return answer;
}

void FakeLoginShell::setLogoutInProgress(bool inProgress)
{
    logoutInProgress = inProgress;
    logoutFlagChanges.append(inProgress);
}

QCoro::Task<bool> FakeLoginShell::endForLogout(std::shared_ptr<ServiceSession>, QString label,
                                               QString reason, QString endKind)
{
    endRequests.append(label + u'/' + reason + u'/' + endKind);
    const bool answer = endConfirmed;
    if (unmountDuringEnd)
        mounted = false;
    co_await QCoro::sleepFor(0ms);
    co_return answer;
}

void FakeLoginShell::reportLogoutFailure(const QString &title, const QString &text)
{
    endFailureReports.append({title, text});
}

void FakeLoginShell::rememberEndedSession(const std::optional<QString> &sessionKey)
{
    lastEndedKeys.append(sessionKey);
}

bool FakeLoginShell::cleanUpParkedTicketAfterEnd(const std::optional<QString> &sessionKey)
{
    if (!continuity.recoveryStore)
        continuity.recoveryStore = recoveryStore();
    return cleanUpParkedArtifactAfterEnd(continuity, sessionKey, [] {});
}

} // namespace kavnir::test
