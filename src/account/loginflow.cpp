#include "account/loginflow.h"
#include "common/sleep.h"

#include "account/logininput.h"
#include "account/loginreply.h"
#include "account/loginrequest.h"
#include "account/rememberedpassword.h"
#include "buildsettings.h"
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
constexpr int lobbyViewIndex = 1;

const QString authCategory = u"AUTH"_qs;
const QString messageTitle = u"Message"_qs;

bool isCurrent(const QPointer<QObject> &guard, LoginHost *host)
{
    return guard && host->isMounted();
}

// A check that fails says nothing about the published version; the login goes on.
QCoro::Task<std::optional<QString>> newerVersionOrNone(LoginHost *host)
{
    try {
        co_return co_await host->newerPublishedVersion();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Without a device id the session operations simply go without one.
QString obtainDeviceId(LoginHost &host)
{
    try {
        return host.recoveryStore().loadOrCreateDeviceId();
    } catch (const std::exception &) {
        return {};
    }
}

void stopForNewerVersion(LoginHost &host, const QString &publishedVersion)
{
    logSessionEvent(u"APP_UPDATE"_qs, u"로그인 전 서버 신 버전 감지"_qs,
                    u"현재 "_qs + QString::fromLatin1(build::versionText) + u" · 서버 "_qs +
                        publishedVersion,
                    std::nullopt, SessionEventLevel::warning);
    host.loginForm().loginInFlight = false;
    host.rebuild();
    host.runUpdateRequired(publishedVersion);
}

void showConnectionFailure(LoginHost &host, const QString &description)
{
    host.loginForm().loginInFlight = false;
    host.rebuild();
    logSessionEvent(authCategory, u"로그인 서버 연결 실패"_qs, description, std::nullopt,
                    SessionEventLevel::error);
    host.showTimedMessage(u"서버 연결 실패|잠시 후 다시 시도해 주세요."_qs,
                          timings().loginFailureMessage, messageTitle);
}

QCoro::Task<> handleRefusal(LoginHost *host, QString message)
{
    const QPointer<QObject> guard(host->lifetimeObject());
    host->loginForm().loginInFlight = false;
    host->rebuild();
    QString oneLine = message;
    logSessionEvent(authCategory, u"로그인 실패"_qs, oneLine.replace(u'|', u' '), std::nullopt,
                    SessionEventLevel::warning);
    host->showTimedMessage(message, timings().loginRefusalMessage, messageTitle);
    co_await sleepAtLeast(timings().loginRefusalMessage);
    if (isCurrent(guard, host))
        startLoginRetryCountdown(*host, refusalRetrySeconds);
}

// Everything of an accepted login that outlives the request: written only now that the
// reply is known to be whole.
void keepAcceptedLogin(LoginHost &host, const QString &memberId, const QString &password,
                       MemberProfile profile)
{
    host.member().sessionPassword = password;
    storeRememberedCredentials(host.loginForm().rememberPassword, password);
    profile.memberId = memberId;
    host.member().profile = std::move(profile);
    host.member().gameMode = firstAllowedGameMode(host.member().profile.allowedGameModes);
}

void showLoggedIn(LoginHost &host, const QString &memberId)
{
    const MemberProfile &profile = host.member().profile;
    host.resetRemainingTimeClock(profile.remainingMinutes);
    LoginFormState &form = host.loginForm();
    form.loginInFlight = false;
    form.loggedIn = true;
    host.setViewIndex(lobbyViewIndex);
    MemberState &member = host.member();
    member.memberId = memberId;
    member.displayName = profile.customerName.isEmpty() ? memberId : profile.customerName;
    member.gameName = profile.assignedGame.isEmpty() ? u"미지정"_qs : profile.assignedGame;
    member.remainingMinutes = profile.remainingMinutes;
    logSessionEvent(authCategory, u"로그인 성공"_qs,
                    u"회원 "_qs + memberId + u" · 게임 "_qs + member.gameName + u" · 남은시간 "_qs +
                        QString::number(member.remainingMinutes) + u"분"_qs,
                    std::nullopt, SessionEventLevel::success);
    host.rebuild();
}

QCoro::Task<> completeLogin(LoginHost *host, QString memberId, QString password,
                            MemberProfile profile, QElapsedTimer sinceRequest)
{
    const QPointer<QObject> guard(host->lifetimeObject());
    keepAcceptedLogin(*host, memberId, password, std::move(profile));
    const auto remaining = timings().loginMinimum - milliseconds(sinceRequest.elapsed());
    co_await sleepAtLeast(remaining);
    if (!isCurrent(guard, host))
        co_return;
    showLoggedIn(*host, memberId);
    host->routeAfterLogin();
}

// The request and its outcome, from the moment the request is about to leave.
QCoro::Task<> askService(LoginHost *host, QString memberId, QString password)
{
    const QPointer<QObject> guard(host->lifetimeObject());
    try {
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        const ServiceFormResult result = co_await sendLoginRequest(memberId, password);
        if (!isCurrent(guard, host))
            co_return;
        LoginReply reply = interpretLoginResult(result);
        switch (reply.outcome) {
        case LoginReply::Outcome::refused:
            co_await handleRefusal(host, reply.message);
            co_return;
        case LoginReply::Outcome::failed:
            showConnectionFailure(*host, reply.message);
            co_return;
        case LoginReply::Outcome::accepted:
            co_await completeLogin(host, memberId, password, std::move(reply.profile),
                                   sinceRequest);
            co_return;
        }
    } catch (const std::exception &failure) {
        if (isCurrent(guard, host))
            showConnectionFailure(*host, QString::fromUtf8(failure.what()));
    }
}

} // namespace

QCoro::Task<> submitLogin(LoginHost *host)
{
    const QPointer<QObject> guard(host->lifetimeObject());
    LoginFormState &form = host->loginForm();
    if (form.versionCheckPending) {
        form.loginMessage = u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요."_qs;
        host->rebuild();
        co_return;
    }
    if (form.loginInFlight)
        co_return;
    const QString memberId = sanitizeLoginInput(form.idText);
    const QString password = sanitizeLoginInput(form.passwordText);
    form.idText = memberId;
    if (memberId.isEmpty() || password.isEmpty()) {
        form.loginMessage = u"아이디와 비밀번호를 입력하세요."_qs;
        host->rebuild();
        co_return;
    }
    form.loginInFlight = true;
    form.loginMessage.clear();
    host->rebuild();

    const std::optional<QString> newerVersion = co_await newerVersionOrNone(host);
    if (!isCurrent(guard, host) || host->isExiting())
        co_return;
    if (newerVersion) {
        stopForNewerVersion(*host, *newerVersion);
        co_return;
    }
    host->member().deviceId = obtainDeviceId(*host);
    writeLauncherSetting(QString::fromUtf16(lastLoginIdSetting), memberId);
    logSessionEvent(authCategory, u"로그인 요청"_qs, u"ID "_qs + memberId);
    co_await askService(host, memberId, password);
}

QCoro::Task<> openSignUpFromLogin(LoginHost *host)
{
    if (host->loginForm().loginInFlight || host->isExiting())
        co_return;
    const QPointer<QObject> guard(host->lifetimeObject());
    const std::optional<QString> memberId = co_await host->openSignUpPage();
    if (!isCurrent(guard, host) || !memberId || memberId->isEmpty())
        co_return;
    host->loginForm().idText = *memberId;
    host->rebuild();
    host->focusPasswordField();
    host->showToast(u"가입하신 아이디로 로그인 하십시오."_qs, timings().signUpDoneToast);
}

void startLoginRetryCountdown(LoginHost &host, int seconds)
{
    host.loginRetryCountdown().start(seconds);
}

} // namespace kavnir
