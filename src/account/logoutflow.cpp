/*
 * Logs the member out with the service first: the live session is ended and its parked record
 * cleaned up before the login state is emptied. logoutMember raises the logout flag, waits for
 * endLiveSession and clears the member only if that gave true and both the login and its window
 * are still there. After the wait, a normal return and an exception both pass through
 * finishLogout, which lowers the flag and redraws.
 */
#include "account/logoutflow.h"

#include "account/loginflow.h"
#include "account/memberlogin.h"
#include "ledger/logsessionevent.h"
#include "service/memberprofile.h"
#include "service/servicesession.h"

#include <QPointer>

namespace kavnir {

namespace {

constexpr int logoutRetrySeconds = 7;

void clearLoggedInMember(MemberLogin &login)
{
    LoginShellPort &shell = login.shell();
    if (LogoutSessionEnd *sessionEnd = login.logoutSessionEnd())
        sessionEnd->forgetSessionViews();
    // Emptied as a copy and handed back in one setMember call, so the shell receives the finished
    // state at once. The ID text in the form is left as it is.
    MemberState member = shell.member();
    resetMemberProfile(member.profile);
    LoginFormState &form = login.form();
    form.loggedIn = false;
    form.loginMessage.clear();
    // The next person at this computer meets no password the member did not ask to keep.
    if (!form.rememberPassword)
        form.passwordText.clear();
    member.memberId.clear();
    member.displayName.clear();
    member.gameName.clear();
    member.sessionPassword.clear();
    member.remainingMinutes = 0;
    shell.setMember(std::move(member));
    shell.setViewIndex(LauncherView::Login);
}

// The end of the live session and the clean-up of its parked record; false when the
// member must stay logged in (the member has been told why).
QCoro::Task<bool> endLiveSession(MemberLogin *login, std::shared_ptr<ServiceSession> session)
{
    LogoutSessionEnd *sessionEnd = login->logoutSessionEnd();
    // With no session, or nothing that could end one, there is nothing to wait for and the logout
    // goes ahead.
    if (!session || !sessionEnd)
        co_return true;
    const QPointer<MemberLogin> guard(login);
    const bool confirmed = co_await sessionEnd->endForLogout(
        session, u"로그아웃 버튼"_qs, u"고객이 접속기 로그아웃 버튼을 누름"_qs, u"normal"_qs);
    // The login may have been destroyed during the wait. False then also keeps the caller from
    // clearing it.
    if (!guard)
        co_return false;
    if (!confirmed) {
        sessionEnd->reportLogoutFailure(
            u"로그아웃 중 서버 종료 미확인"_qs,
            u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 있습니다.\n잠시 후 다시 종료를 시도해 주세요."_qs);
        co_return false;
    }
    // Recorded before the clean-up, so the ended key is kept even when the clean-up fails and the
    // member stays logged in.
    sessionEnd->rememberEndedSession(session->sessionKey);
    if (!sessionEnd->cleanUpParkedTicketAfterEnd(session->sessionKey)) {
        sessionEnd->reportLogoutFailure(
            u"로그아웃 후 복구 정보 정리 필요"_qs,
            u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n새 접속을 시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs);
        co_return false;
    }
    co_return true;
}

void finishLogout(const QPointer<MemberLogin> &guard)
{
    if (!guard)
        return;
    guard->shell().setLogoutInProgress(false);
    guard->rebuild();
}

std::shared_ptr<ServiceSession> liveSessionOf(const MemberLogin &login)
{
    const LogoutSessionEnd *sessionEnd = login.logoutSessionEnd();
    return sessionEnd ? sessionEnd->liveSession() : nullptr;
}

} // namespace

QCoro::Task<> logoutMember(MemberLogin *login)
{
    LoginShellPort &shell = login->shell();
    if (!shell.isIdleForLogout())
        co_return;
    const QPointer<MemberLogin> guard(login);
    shell.closeViewerAndDropResume();
    shell.setLogoutInProgress(true);
    // Read once and held across the wait, so the log entry and the ending concern the same
    // session.
    const std::shared_ptr<ServiceSession> session = liveSessionOf(*login);
    logSessionEvent(u"AUTH"_qs, u"로그아웃 요청"_qs,
                    session ? u"원격 세션 함께 종료"_qs : u"활성 원격 세션 없음"_qs, std::nullopt,
                    SessionEventLevel::system);
    login->rebuild();
    try {
        const bool ended = co_await endLiveSession(login, session);
        if (ended && guard && guard->shell().isMounted()) {
            clearLoggedInMember(*login);
            startLoginRetryCountdown(*login, logoutRetrySeconds);
        }
    } catch (...) {
        finishLogout(guard);
        throw;
    }
    finishLogout(guard);
}

} // namespace kavnir
