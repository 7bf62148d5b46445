/*
 * Joins the login page, the login and logout flows and the shell around one form state. Edits
 * change the form and call rebuild, which signals the page first and then the shell; countdown
 * changes take the same route. Login, sign-up and logout are handed to free coroutines that
 * receive this object. Features that were not supplied are tested for at each call.
 */
#include "account/memberlogin.h"

#include "account/loginflow.h"
#include "account/logininput.h"
#include "account/logoutflow.h"
#include "account/rememberedpassword.h"
#include "common/launchererror.h"

namespace kavnir {

MemberLogin::MemberLogin(LoginShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
{
    connect(&m_countdown, &LoginRetryCountdown::secondsChanged, this, &MemberLogin::rebuild);
}

void MemberLogin::submitLogin()
{
    // Runs on its own; the flow guards itself against the login going away.
    kavnir::submitLogin(this);
}

void MemberLogin::toggleRememberPassword()
{
    setRememberPassword(!m_form.rememberPassword);
}

void MemberLogin::setRememberPassword(bool remember)
{
    // The choice stays fixed while a request is running.
    if (m_form.loginInFlight)
        return;
    // The prefix selects the free function; the plain name would find this method. Only a true
    // result causes a redraw.
    if (kavnir::setRememberPassword(m_form, remember))
        rebuild();
}

void MemberLogin::loginIdEdited(const QString &text)
{
    m_form.idText = sanitizeLoginInput(text);
    rebuild();
}

void MemberLogin::passwordEdited(const QString &text)
{
    m_form.passwordText = sanitizeLoginInput(text);
    rebuild();
}

void MemberLogin::openSignUp()
{
    openSignUpFromLogin(this);
}

void MemberLogin::logout()
{
    logoutMember(this);
}

void MemberLogin::focusTaken()
{
    // Clears the request so that a later redraw does not ask for the same focus again; no signal
    // is sent here.
    m_form.pendingFocus = LoginFocus::None;
}

void MemberLogin::setRecoveryStoreSource(std::function<const RecoveryStore &()> source)
{
    m_recoveryStore = std::move(source);
}

void MemberLogin::setRemainingTimeClockReset(std::function<void(qint64)> reset)
{
    m_resetClock = std::move(reset);
}

void MemberLogin::rebuild()
{
    Q_EMIT changed();
    m_shell.loginChanged();
}

void MemberLogin::finishStartupVersionCheck()
{
    m_form.versionCheckPending = false;
    rebuild();
}

void MemberLogin::focusPasswordField()
{
    m_form.pendingFocus = LoginFocus::Password;
    rebuild();
}

QCoro::Task<std::optional<QString>> MemberLogin::newerPublishedVersion()
{
    if (m_versionGate)
        return m_versionGate->newerPublishedVersion();
    // Gives the caller something to await even without a gate. The lambda captures nothing,
    // because its closure is gone once this statement ends while the task may live on.
    return []() -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    }();
}

void MemberLogin::runUpdateRequired(const QString &publishedVersion)
{
    if (m_versionGate)
        m_versionGate->runUpdateRequired(publishedVersion);
}

const RecoveryStore &MemberLogin::recoveryStore()
{
    // A reference has no empty value to return, so a missing source has to throw.
    if (!m_recoveryStore)
        throw UnsupportedOperationError(u"복구 정보 저장소가 없습니다."_qs);
    return m_recoveryStore();
}

void MemberLogin::resetRemainingTimeClock(qint64 minutes)
{
    if (m_resetClock)
        m_resetClock(minutes);
}

QCoro::Task<std::optional<QString>> MemberLogin::openSignUpPage()
{
    if (m_signUp)
        return m_signUp->openSignUpPage();
    return []() -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    }();
}

} // namespace kavnir
