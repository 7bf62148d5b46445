#pragma once

#include "account/loginhost.h"
#include "account/loginretrycountdown.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

class LauncherController;

// The controller's face towards the login page and the login and logout flows: what the
// page binds to, what its controls start, and the LoginHost the flows run against. It
// lives inside the controller and reaches the controller's state directly.
class LoginPageBinding : public QObject, public LoginHost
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
    // "member-id", "password" or empty: the field that should take the keyboard focus.
    Q_PROPERTY(QString pendingFocus READ pendingFocus NOTIFY changed)

public:
    explicit LoginPageBinding(LauncherController &controller);

    QString loginId() const;
    QString password() const;
    bool loginInFlight() const;
    bool rememberPassword() const;
    QString loginMessage() const;
    int retryCountdown() const { return m_countdown.seconds(); }
    QString pendingFocus() const;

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

    // LoginHost.
    QObject *lifetimeObject() override;
    bool isMounted() const override;
    bool isExiting() const override;
    LoginFormState &loginForm() override;
    MemberState &member() override;
    LoginRetryCountdown &loginRetryCountdown() override { return m_countdown; }
    void rebuild() override;
    void setViewIndex(int index) override;
    void focusPasswordField() override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                          const QString &title) override;
    QCoro::Task<std::optional<QString>> newerPublishedVersion() override;
    void runUpdateRequired(const QString &publishedVersion) override;
    const RecoveryStore &recoveryStore() override;
    void resetRemainingTimeClock(qint64 minutes) override;
    void routeAfterLogin() override;
    QCoro::Task<std::optional<QString>> openSignUpPage() override;
    bool isIdleForLogout() const override;
    void closeViewerAndDropResume() override;
    void setLogoutInProgress(bool inProgress) override;
    std::shared_ptr<ServiceSession> currentSession() override;
    QCoro::Task<bool> endSessionWithRetry(std::shared_ptr<ServiceSession> session, QString label,
                                          QString reason, QString endKind) override;
    void reportSessionEndFailure(const QString &title, const QString &text) override;
    void setLastEndedSessionKey(const std::optional<QString> &sessionKey) override;
    void forgetSessionViewsForLogout() override;

Q_SIGNALS:
    void changed();

private:
    LauncherController &m_controller;
    LoginRetryCountdown m_countdown;
};

} // namespace kavnir
