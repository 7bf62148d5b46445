#include "fakeloginhost.h"

#include "common/launchererror.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace kavnir::test {

FakeLoginHost::FakeLoginHost(QString recoveryFolder)
    : m_recoveryFolder(std::move(recoveryFolder))
{
    sinceCreated.start();
}

void FakeLoginHost::setViewIndex(int index)
{
    viewIndex = index;
    if (index == 1 && !lobbyShownAfterMs)
        lobbyShownAfterMs = sinceCreated.elapsed();
}

void FakeLoginHost::showToast(const QString &text, std::chrono::milliseconds duration)
{
    toasts.append({text, duration, {}});
}

void FakeLoginHost::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                     const QString &title)
{
    timedMessages.append({text, duration, title});
}

QCoro::Task<std::optional<QString>> FakeLoginHost::newerPublishedVersion()
{
    // Answers are read before the wait: the host may be gone when it ends.
    ++versionChecks;
    const bool fails = versionCheckThrows;
    const std::optional<QString> answer = newerVersion;
    co_await QCoro::sleepFor(0ms);
    if (fails)
        throw LauncherError(u"버전 확인 실패"_qs);
    co_return answer;
}

void FakeLoginHost::runUpdateRequired(const QString &publishedVersion)
{
    updateRequired.append(publishedVersion);
}

const RecoveryStore &FakeLoginHost::recoveryStore()
{
    if (recoveryStoreThrows)
        throw UnsupportedOperationError(u"Windows 보안 저장소 경로를 사용할 수 없습니다."_qs);
    if (!m_store)
        m_store.emplace(m_recoveryFolder.isEmpty() ? openRecoveryStore()
                                                   : RecoveryStore(m_recoveryFolder));
    return *m_store;
}

QCoro::Task<std::optional<QString>> FakeLoginHost::openSignUpPage()
{
    ++signUpPagesOpened;
    const std::optional<QString> answer = signUpResult;
    co_await QCoro::sleepFor(0ms);
    co_return answer;
}

void FakeLoginHost::setLogoutInProgress(bool inProgress)
{
    logoutInProgress = inProgress;
    logoutFlagChanges.append(inProgress);
}

QCoro::Task<bool> FakeLoginHost::endSessionWithRetry(std::shared_ptr<ServiceSession>, QString label,
                                                     QString reason, QString endKind)
{
    endRequests.append(label + u'/' + reason + u'/' + endKind);
    const bool answer = endConfirmed;
    if (unmountDuringEnd)
        mounted = false;
    co_await QCoro::sleepFor(0ms);
    co_return answer;
}

void FakeLoginHost::reportSessionEndFailure(const QString &title, const QString &text)
{
    endFailureReports.append({title, text});
}

void FakeLoginHost::setLastEndedSessionKey(const std::optional<QString> &sessionKey)
{
    lastEndedKeys.append(sessionKey);
}

} // namespace kavnir::test
