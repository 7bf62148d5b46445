#pragma once

#include "account/logincollaborators.h"
#include "account/loginformstate.h"
#include "account/loginretrycountdown.h"
#include "account/loginshellport.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kavnir {

class RecoveryStore;

// The member's login and logout: the login form, the retry countdown, and what the login
// page binds to and starts. The login and logout flows run against it and hold a guard on
// it; it reaches the shell only through its LoginShellPort.
class MemberLogin : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(QString loginId READ loginId NOTIFY changed)
    Q_PROPERTY(QString password READ password NOTIFY changed)
    Q_PROPERTY(bool loginInFlight READ loginInFlight NOTIFY changed)
    Q_PROPERTY(bool rememberPassword READ rememberPassword NOTIFY changed)
    Q_PROPERTY(QString loginMessage READ loginMessage NOTIFY changed)
    Q_PROPERTY(int retryCountdown READ retryCountdown NOTIFY changed)
    // The field that should take the keyboard focus.
    Q_PROPERTY(kavnir::LoginField::Focus pendingFocus READ pendingFocus NOTIFY changed)

public:
    explicit MemberLogin(LoginShellPort &shell, QObject *parent = nullptr);

    QString loginId() const { return m_form.idText; }
    QString password() const { return m_form.passwordText; }
    bool loginInFlight() const { return m_form.loginInFlight; }
    bool rememberPassword() const { return m_form.rememberPassword; }
    QString loginMessage() const { return m_form.loginMessage; }
    int retryCountdown() const { return m_countdown.seconds(); }
    LoginFocus pendingFocus() const { return m_form.pendingFocus; }
    bool isLoggedIn() const { return m_form.loggedIn; }

    Q_INVOKABLE void submitLogin();
    Q_INVOKABLE void toggleRememberPassword();
    Q_INVOKABLE void setRememberPassword(bool remember);
    // Keeps only what a member ID or a password may hold, as it is typed.
    Q_INVOKABLE void loginIdEdited(const QString &text);
    Q_INVOKABLE void passwordEdited(const QString &text);
    Q_INVOKABLE void openSignUp();
    Q_INVOKABLE void logout();
    // The page took the focus it was asked for.
    Q_INVOKABLE void focusTaken();

    // --- The state the login and logout flows work on ------------------------------
    LoginFormState &form() { return m_form; }
    const LoginFormState &form() const { return m_form; }
    LoginRetryCountdown &countdown() { return m_countdown; }
    LoginShellPort &shell() { return m_shell; }

    // The features owned by other objects; none leaves the feature out.
    void setVersionGate(PublishedVersionGate *gate) { m_versionGate = gate; }
    void setSignUpEntrance(SignUpEntrance *entrance) { m_signUp = entrance; }
    void setLogoutSessionEnd(LogoutSessionEnd *sessionEnd) { m_sessionEnd = sessionEnd; }
    // Where the device id and the parked record live; throws when this computer offers no
    // place for them.
    void setRecoveryStoreSource(std::function<const RecoveryStore &()> source);
    // Restarts the billed-time clock from the member's remaining minutes.
    void setRemainingTimeClockReset(std::function<void(qint64)> reset);

    // Tells the page and the shell that the login changed.
    void rebuild();
    // The start-up version check is over: a login no longer waits for it.
    void finishStartupVersionCheck();
    void focusPasswordField();

    // --- What the flows ask of the features above ------------------------------------
    // None without a gate.
    QCoro::Task<std::optional<QString>> newerPublishedVersion();
    void runUpdateRequired(const QString &publishedVersion);
    // Throws without a source.
    const RecoveryStore &recoveryStore();
    void resetRemainingTimeClock(qint64 minutes);
    // None without a sign-up page.
    QCoro::Task<std::optional<QString>> openSignUpPage();
    LogoutSessionEnd *logoutSessionEnd() const { return m_sessionEnd; }

Q_SIGNALS:
    void changed();

private:
    LoginShellPort &m_shell;
    PublishedVersionGate *m_versionGate = nullptr;
    SignUpEntrance *m_signUp = nullptr;
    LogoutSessionEnd *m_sessionEnd = nullptr;
    std::function<const RecoveryStore &()> m_recoveryStore;
    std::function<void(qint64)> m_resetClock;

    LoginFormState m_form;
    LoginRetryCountdown m_countdown;
};

} // namespace kavnir
