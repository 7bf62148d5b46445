#include "account/logoutflow.h"

#include "account/loginflow.h"
#include "continuity/recoverystore.h"
#include "ledger/logsessionevent.h"
#include "service/memberprofile.h"
#include "service/servicesession.h"

#include <QPointer>

namespace kavnir {

namespace {

constexpr int logoutRetrySeconds = 7;
constexpr int loginViewIndex = 0;

void clearLoggedInMember(LoginHost &host)
{
    host.forgetSessionViewsForLogout();
    resetMemberProfile(host.member().profile);
    LoginFormState &form = host.loginForm();
    form.loggedIn = false;
    form.loginMessage.clear();
    MemberState &member = host.member();
    member.memberId.clear();
    member.displayName.clear();
    member.gameName.clear();
    member.sessionPassword.clear();
    member.remainingMinutes = 0;
    host.setViewIndex(loginViewIndex);
}

// The end of the live session and the clean-up of its parked record; false when the
// member must stay logged in (the host has been told why).
QCoro::Task<bool> endLiveSession(LoginHost *host, std::shared_ptr<ServiceSession> session)
{
    if (!session)
        co_return true;
    const QPointer<QObject> guard(host->lifetimeObject());
    const bool confirmed = co_await host->endSessionWithRetry(
        session, u"로그아웃 버튼"_qs, u"고객이 접속기 로그아웃 버튼을 누름"_qs, u"normal"_qs);
    if (!guard)
        co_return false;
    if (!confirmed) {
        host->reportSessionEndFailure(
            u"로그아웃 중 서버 종료 미확인"_qs,
            u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 있습니다.\n잠시 후 다시 종료를 시도해 주세요."_qs);
        co_return false;
    }
    host->setLastEndedSessionKey(session->sessionKey);
    try {
        host->recoveryStore().deleteParkedArtifact();
    } catch (const std::exception &) {
        host->reportSessionEndFailure(
            u"로그아웃 후 복구 정보 정리 필요"_qs,
            u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n새 접속을 시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs);
        co_return false;
    }
    co_return true;
}

void finishLogout(const QPointer<QObject> &guard, LoginHost *host)
{
    if (!guard)
        return;
    host->setLogoutInProgress(false);
    host->rebuild();
}

} // namespace

QCoro::Task<> logoutMember(LoginHost *host)
{
    if (!host->isIdleForLogout())
        co_return;
    const QPointer<QObject> guard(host->lifetimeObject());
    host->closeViewerAndDropResume();
    host->setLogoutInProgress(true);
    const std::shared_ptr<ServiceSession> session = host->currentSession();
    logSessionEvent(u"AUTH"_qs, u"로그아웃 요청"_qs,
                    session ? u"원격 세션 함께 종료"_qs : u"활성 원격 세션 없음"_qs, std::nullopt,
                    SessionEventLevel::system);
    host->rebuild();
    try {
        const bool ended = co_await endLiveSession(host, session);
        if (ended && guard && host->isMounted()) {
            clearLoggedInMember(*host);
            startLoginRetryCountdown(*host, logoutRetrySeconds);
        }
    } catch (...) {
        finishLogout(guard, host);
        throw;
    }
    finishLogout(guard, host);
}

} // namespace kavnir
