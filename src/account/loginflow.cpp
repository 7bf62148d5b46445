/*
 * Takes a member from the typed ID and password to the lobby. Submitting cleans the input, lets a
 * newer published version stop the login, then sends the request and branches on a refused, failed
 * or accepted reply. Form and member state live in the login object and its shell; the member is
 * read as a copy, changed and set back. Code that uses the login after a wait first checks that
 * the object still exists and its shell is mounted, as either can end meanwhile.
 */
#include "account/loginflow.h"

#include "account/logininput.h"
#include "account/loginreply.h"
#include "account/loginrequest.h"
#include "account/memberlogin.h"
#include "account/rememberedpassword.h"
#include "buildsettings.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "continuity/recoverystore.h"
#include "ledger/logsessionevent.h"
#include "system/launchersettings.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

namespace kavnir {

namespace {

constexpr int refusalRetrySeconds = 5;

const QString authCategory = u"AUTH"_qs;
const QString messageTitle = u"Message"_qs;

// The QPointer turns null when the login object is destroyed. Call this after a co_await, before
// the raw `login` pointer is used again.
bool isCurrent(const QPointer<MemberLogin> &guard)
{
    return guard && guard->shell().isMounted();
}

// A check that fails says nothing about the published version; the login goes on.
QCoro::Task<std::optional<QString>> newerVersionOrNone(MemberLogin *login)
{
    try {
        // Awaited inside the try; handing the task on without awaiting it would let its exception
        // escape the catch.
        co_return co_await login->newerPublishedVersion();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Without a device id the session operations simply go without one.
QString obtainDeviceId(MemberLogin &login)
{
    try {
        return login.recoveryStore().loadOrCreateDeviceId();
    } catch (const std::exception &) {
        return {};
    }
}

void stopForNewerVersion(MemberLogin &login, const QString &publishedVersion)
{
    logSessionEvent(u"APP_UPDATE"_qs, u"로그인 전 서버 신 버전 감지"_qs,
                    u"현재 "_qs + QString::fromLatin1(build::versionText) + u" · 서버 "_qs +
                        publishedVersion,
                    std::nullopt, SessionEventLevel::warning);
    login.form().loginInFlight = false;
    login.rebuild();
    // Comes last because it takes over from the login and closes the program.
    login.runUpdateRequired(publishedVersion);
}

void showConnectionFailure(MemberLogin &login, const QString &description)
{
    login.form().loginInFlight = false;
    login.rebuild();
    logSessionEvent(authCategory, u"로그인 서버 연결 실패"_qs, description, std::nullopt,
                    SessionEventLevel::error);
    login.shell().showTimedMessage(u"서버 연결 실패|잠시 후 다시 시도해 주세요."_qs,
                                   timings().loginFailureMessage, messageTitle);
}

QCoro::Task<> handleRefusal(MemberLogin *login, QString message)
{
    const QPointer<MemberLogin> guard(login);
    login->form().loginInFlight = false;
    login->rebuild();
    // The log gets a copy in which "a|b" reads "a b"; the message on screen keeps its bars.
    QString oneLine = message;
    logSessionEvent(authCategory, u"로그인 실패"_qs, oneLine.replace(u'|', u' '), std::nullopt,
                    SessionEventLevel::warning);
    login->shell().showTimedMessage(message, timings().loginRefusalMessage, messageTitle);
    // The countdown starts only once the message has had its time; the login object may be gone by
    // then.
    co_await sleepAtLeast(timings().loginRefusalMessage);
    if (isCurrent(guard))
        startLoginRetryCountdown(*login, refusalRetrySeconds);
}

// Everything of an accepted login that outlives the request: written only now that the
// reply is known to be whole.
void keepAcceptedLogin(MemberLogin &login, const QString &memberId, const QString &password,
                       MemberProfile profile)
{
    MemberState member = login.shell().member();
    member.sessionPassword = password;
    storeRememberedCredentials(login.form().rememberPassword, password);
    // The ID passed in replaces whatever the reply's profile carried.
    profile.memberId = memberId;
    member.profile = std::move(profile);
    // Reads `member.profile`, since `profile` has just been moved from.
    member.gameMode = firstAllowedGameMode(member.profile.allowedGameModes);
    login.shell().setMember(std::move(member));
}

// Needs keepAcceptedLogin to have run, because the clock, names and minutes come from the profile
// it stored. An empty customer name falls back to the member ID, an empty game to a fixed text.
void showLoggedIn(MemberLogin &login, const QString &memberId)
{
    LoginShellPort &shell = login.shell();
    login.resetRemainingTimeClock(shell.member().profile.remainingMinutes);
    LoginFormState &form = login.form();
    form.loginInFlight = false;
    form.loggedIn = true;
    shell.setViewIndex(LauncherView::Lobby);
    MemberState member = shell.member();
    const MemberProfile &profile = member.profile;
    member.memberId = memberId;
    member.displayName = profile.customerName.isEmpty() ? memberId : profile.customerName;
    member.gameName = profile.assignedGame.isEmpty() ? u"미지정"_qs : profile.assignedGame;
    member.remainingMinutes = profile.remainingMinutes;
    logSessionEvent(authCategory, u"로그인 성공"_qs,
                    u"회원 "_qs + memberId + u" · 게임 "_qs + member.gameName + u" · 남은시간 "_qs +
                        QString::number(member.remainingMinutes) + u"분"_qs,
                    std::nullopt, SessionEventLevel::success);
    // `profile` refers into `member`, so nothing may read it after this move.
    shell.setMember(std::move(member));
    login.rebuild();
}

QCoro::Task<> completeLogin(MemberLogin *login, QString memberId, QString password,
                            MemberProfile profile, QElapsedTimer sinceRequest)
{
    const QPointer<MemberLogin> guard(login);
    // Stored before the wait, so password and profile are kept even if the shell goes away during
    // it.
    keepAcceptedLogin(*login, memberId, password, std::move(profile));
    // With a minimum of 1000 ms and a reply after 400 ms, 600 ms remain; a reply slower than the
    // minimum gives a negative value.
    const auto remaining = timings().loginMinimum - milliseconds(sinceRequest.elapsed());
    co_await sleepAtLeast(remaining);
    if (!isCurrent(guard))
        co_return;
    showLoggedIn(*login, memberId);
    login->shell().startRoutingAfterLogin();
}

// The request and its outcome, from the moment the request is about to leave.
QCoro::Task<> askService(MemberLogin *login, QString memberId, QString password)
{
    const QPointer<MemberLogin> guard(login);
    try {
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        const ServiceFormResult result = co_await sendLoginRequest(memberId, password);
        if (!isCurrent(guard))
            co_return;
        LoginReply reply = interpretLoginResult(result);
        switch (reply.outcome) {
        case LoginReply::Outcome::refused:
            co_await handleRefusal(login, reply.message);
            co_return;
        case LoginReply::Outcome::failed:
            showConnectionFailure(*login, reply.message);
            co_return;
        case LoginReply::Outcome::accepted:
            co_await completeLogin(login, memberId, password, std::move(reply.profile),
                                   sinceRequest);
            co_return;
        }
    } catch (const std::exception &failure) {
        // Reached when handling the reply throws, not only when the request does, and possibly
        // after the login object is gone.
        if (isCurrent(guard))
            showConnectionFailure(*login, QString::fromUtf8(failure.what()));
    }
}

} // namespace

// Ends in the same logged-in state as completeLogin, but without the minimum wait and without
// starting the routing.
void acceptLogin(MemberLogin &login, const QString &memberId, const QString &password,
                 MemberProfile profile)
{
    keepAcceptedLogin(login, memberId, password, std::move(profile));
    showLoggedIn(login, memberId);
}

QCoro::Task<> submitLogin(MemberLogin *login)
{
    const QPointer<MemberLogin> guard(login);
    LoginFormState &form = login->form();
    if (form.versionCheckPending) {
        form.loginMessage = u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요."_qs;
        login->rebuild();
        co_return;
    }
    if (form.loginInFlight)
        co_return;
    const QString memberId = sanitizeLoginInput(form.idText);
    const QString password = sanitizeLoginInput(form.passwordText);
    // The cleaned ID goes back into the field; the cleaned password is used for the request only.
    form.idText = memberId;
    if (memberId.isEmpty() || password.isEmpty()) {
        form.loginMessage = u"아이디와 비밀번호를 입력하세요."_qs;
        login->rebuild();
        co_return;
    }
    // Set before the first wait, so that a second submit meanwhile stops at the check above.
    form.loginInFlight = true;
    form.loginMessage.clear();
    login->rebuild();

    const std::optional<QString> newerVersion = co_await newerVersionOrNone(login);
    if (!isCurrent(guard) || login->shell().isExiting())
        co_return;
    if (newerVersion) {
        stopForNewerVersion(*login, *newerVersion);
        co_return;
    }
    // Copied after the version check's wait, so changes made to the member during it are not
    // overwritten.
    MemberState member = login->shell().member();
    member.deviceId = obtainDeviceId(*login);
    login->shell().setMember(std::move(member));
    // Written before the reply is known, so the ID is stored even when the login is refused.
    writeLauncherSetting(QString::fromUtf16(lastLoginIdSetting), memberId);
    logSessionEvent(authCategory, u"로그인 요청"_qs, u"ID "_qs + memberId);
    co_await askService(login, memberId, password);
}

QCoro::Task<> openSignUpFromLogin(MemberLogin *login)
{
    if (login->form().loginInFlight || login->shell().isExiting())
        co_return;
    const QPointer<MemberLogin> guard(login);
    const std::optional<QString> memberId = co_await login->openSignUpPage();
    // A page closed without a registration gives none and leaves the form as it was.
    if (!isCurrent(guard) || !memberId || memberId->isEmpty())
        co_return;
    login->form().idText = *memberId;
    // The password of whoever used the form before is not the new member's.
    login->form().passwordText.clear();
    login->rebuild();
    login->focusPasswordField();
    login->shell().showToast(u"가입하신 아이디로 로그인 하십시오."_qs, timings().signUpDoneToast);
}

void startLoginRetryCountdown(MemberLogin &login, int seconds)
{
    login.countdown().start(seconds);
}

} // namespace kavnir
