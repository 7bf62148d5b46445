/*
 * Connects the login page with the login, sign-up and logout flows while holding almost no state
 * of its own. The page's edits go straight into the controller's login form and are followed by a
 * rebuild; its larger actions start a flow that receives this object. The flow then works back
 * through the LoginHost overrides, which reach the member state and hand session, update and
 * sign-up work to the controller's objects for it. Only the retry countdown lives here, and its
 * ticks ask for a rebuild as an edit does.
 */
#include "controller/loginpagebinding.h"

#include "account/loginflow.h"
#include "account/logininput.h"
#include "account/logoutflow.h"
#include "account/rememberedpassword.h"
#include "common/launchererror.h"
#include "common/timings.h"
#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"

#include <QPointer>

namespace kavnir {

LoginPageBinding::LoginPageBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
{
    connect(&m_countdown, &LoginRetryCountdown::secondsChanged, this, &LoginPageBinding::rebuild);
}

QString LoginPageBinding::loginId() const
{
    return m_controller.m_login.idText;
}

QString LoginPageBinding::password() const
{
    return m_controller.m_login.passwordText;
}

bool LoginPageBinding::loginInFlight() const
{
    return m_controller.m_login.loginInFlight;
}

bool LoginPageBinding::rememberPassword() const
{
    return m_controller.m_login.rememberPassword;
}

QString LoginPageBinding::loginMessage() const
{
    return m_controller.m_login.loginMessage;
}

QString LoginPageBinding::pendingFocus() const
{
    switch (m_controller.m_login.pendingFocus) {
    case LoginFocus::memberId:
        return u"member-id"_qs;
    case LoginFocus::password:
        return u"password"_qs;
    // Listed instead of a default, so that a compiler's switch warning can point out a focus value
    // added later and not handled here.
    case LoginFocus::none:
        break;
    }
    return QString();
}

void LoginPageBinding::submitLogin()
{
    // Runs on its own; the flow guards itself against the controller going away.
    kavnir::submitLogin(this);
}

void LoginPageBinding::toggleRememberPassword()
{
    // Goes through the setter so that the lock during a running login holds for the toggle too.
    setRememberPassword(!m_controller.m_login.rememberPassword);
}

void LoginPageBinding::setRememberPassword(bool remember)
{
    // The choice must not change under a login that is already running. Outside one, the rebuild
    // follows only when the free function reports true.
    if (m_controller.m_login.loginInFlight)
        return;
    if (kavnir::setRememberPassword(m_controller.m_login, remember))
        rebuild();
}

void LoginPageBinding::loginIdEdited(const QString &text)
{
    // The stored text can differ from what was typed; the rebuild lets the field pick up the
    // sanitised text.
    m_controller.m_login.idText = sanitizeLoginInput(text);
    rebuild();
}

void LoginPageBinding::passwordEdited(const QString &text)
{
    m_controller.m_login.passwordText = sanitizeLoginInput(text);
    rebuild();
}

void LoginPageBinding::openSignUp()
{
    openSignUpFromLogin(this);
}

void LoginPageBinding::logout()
{
    logoutMember(this);
}

void LoginPageBinding::focusTaken()
{
    // Left set, the request would still be there at the next read of pendingFocus and could pull
    // the focus back from where the member has moved it.
    m_controller.m_login.pendingFocus = LoginFocus::none;
}

QObject *LoginPageBinding::lifetimeObject()
{
    return this;
}

bool LoginPageBinding::isMounted() const
{
    return m_controller.isMounted();
}

bool LoginPageBinding::isExiting() const
{
    return m_controller.m_exit.exiting;
}

LoginFormState &LoginPageBinding::loginForm()
{
    return m_controller.m_login;
}

MemberState &LoginPageBinding::member()
{
    return m_controller.m_member;
}

void LoginPageBinding::rebuild()
{
    m_controller.rebuild();
}

void LoginPageBinding::setViewIndex(int index)
{
    m_controller.setViewIndex(index);
}

void LoginPageBinding::focusPasswordField()
{
    m_controller.m_login.pendingFocus = LoginFocus::password;
    rebuild();
}

void LoginPageBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    m_controller.notifier()->showToast(text, duration);
}

void LoginPageBinding::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                        const QString &title)
{
    // Nobody waits for it to close.
    m_controller.notifier()->showTimedMessage(text, duration, title);
}

QCoro::Task<std::optional<QString>> LoginPageBinding::newerPublishedVersion()
{
    // Returns the update object's own task instead of awaiting it, so no coroutine of this class
    // is left suspended with a pointer to this object.
    return m_controller.m_update.newerPublishedVersion();
}

void LoginPageBinding::runUpdateRequired(const QString &)
{
    m_controller.m_update.runUpdateRequired();
}

const RecoveryStore &LoginPageBinding::recoveryStore()
{
    return m_controller.recoveryStore();
}

void LoginPageBinding::resetRemainingTimeClock(qint64 minutes)
{
    m_controller.m_seat.resetRemainingTimeClock(minutes);
}

void LoginPageBinding::routeAfterLogin()
{
    // The login flow gets control back without the routing's result. A failure goes to
    // showFailureAsToast, along with a pointer that turns null if the controller is destroyed
    // first.
    showFailureAsToast(QPointer<LauncherController>(&m_controller), m_controller.routeAfterLogin());
}

QCoro::Task<std::optional<QString>> LoginPageBinding::openSignUpPage()
{
    return m_controller.m_signUp.openPage();
}

// Each condition is work that a logout would cut through. The controller's isLobbyBackEnabled
// tests matching conditions for the button, so a change to one side alone lets the button and the
// flow disagree.
bool LoginPageBinding::isIdleForLogout() const
{
    const LauncherController &c = m_controller;
    const ContinuityState &continuity = c.m_continuity;
    return !c.m_exit.exiting && c.m_views.spectatingPageIndex == 0 && !c.m_busy.logoutInProgress &&
           !continuity.postLoginRoutingRunning && !continuity.parkedCheckRunning &&
           !continuity.resumeRunning && !continuity.parkedLobbyEndRunning &&
           !continuity.parkPreparationRunning && !c.m_seat.isConnecting();
}

void LoginPageBinding::closeViewerAndDropResume()
{
    m_controller.closeWatchViewer();
    // Work that noted the earlier generation number no longer matches the current one.
    ++m_controller.m_continuity.resumeGeneration;
}

void LoginPageBinding::setLogoutInProgress(bool inProgress)
{
    m_controller.m_busy.logoutInProgress = inProgress;
}

// The caller gets a share in the ownership, so the session object outlives a change of seat, and
// endSessionWithRetry can still tell whether it is the live one.
std::shared_ptr<ServiceSession> LoginPageBinding::currentSession()
{
    return m_controller.m_seat.currentSession().session;
}

// Sessions are compared by identity, not by content. A null session while the seat has none counts
// as a match and goes on to endWithRetry.
QCoro::Task<bool> LoginPageBinding::endSessionWithRetry(std::shared_ptr<ServiceSession> session,
                                                        QString label, QString reason,
                                                        QString endKind)
{
    // The seat session's one end; a session that is no longer the live one was ended
    // by whoever replaced it.
    if (m_controller.m_seat.currentSession().session != session)
        return []() -> QCoro::Task<bool> {
            // True reports the session as ended, so the caller has nothing left to retry. The
            // lambda must capture nothing: it is gone once the statement ends, while its task is
            // handed to the caller.
            co_return true;
        }();
    return m_controller.m_sessionEnd.endWithRetry(std::move(label), std::move(reason),
                                                  std::move(endKind));
}

void LoginPageBinding::reportSessionEndFailure(const QString &title, const QString &text)
{
    m_controller.m_seat.reportSessionEndFailure(title, text);
}

void LoginPageBinding::setLastEndedSessionKey(const std::optional<QString> &sessionKey)
{
    m_controller.m_seat.currentSession().lastEndedSessionKey = sessionKey;
}

void LoginPageBinding::forgetSessionViewsForLogout()
{
    // The seat's views and the wait queue are separate state; clearing only one would leave traces
    // of this member for the next login.
    m_controller.m_seat.forgetViewsForLogout();
    m_controller.m_waitQueue.queue()->resetWaitQueue();
}

} // namespace kavnir
