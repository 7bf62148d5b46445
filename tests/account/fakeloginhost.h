#pragma once

#include "account/loginhost.h"
#include "continuity/recoverystore.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

namespace kavnir::test {

struct ShownMessage
{
    QString text;
    std::chrono::milliseconds duration{0};
    QString title;
};

// The controller as the login and logout flows see it: state in plain fields, every
// request recorded, every answer set by the test and delivered on a later turn.
class FakeLoginHost : public QObject, public LoginHost
{
    Q_OBJECT

public:
    explicit FakeLoginHost(QString recoveryFolder = {});

    QObject *lifetimeObject() override { return this; }
    bool isMounted() const override { return mounted; }
    bool isExiting() const override { return exiting; }
    LoginFormState &loginForm() override { return form; }
    MemberState &member() override { return memberState; }
    LoginRetryCountdown &loginRetryCountdown() override { return countdown; }
    void rebuild() override { ++rebuilds; }
    void setViewIndex(int index) override;
    void focusPasswordField() override { ++passwordFocusCount; }
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                          const QString &title) override;
    QCoro::Task<std::optional<QString>> newerPublishedVersion() override;
    void runUpdateRequired(const QString &publishedVersion) override;
    const RecoveryStore &recoveryStore() override;
    void resetRemainingTimeClock(qint64 minutes) override { clockResetTo = minutes; }
    void routeAfterLogin() override { ++routeAfterLoginCount; }
    QCoro::Task<std::optional<QString>> openSignUpPage() override;
    bool isIdleForLogout() const override { return idleForLogout && !exiting; }
    void closeViewerAndDropResume() override { ++viewerClosedCount; }
    void setLogoutInProgress(bool inProgress) override;
    std::shared_ptr<ServiceSession> currentSession() override { return session; }
    QCoro::Task<bool> endSessionWithRetry(std::shared_ptr<ServiceSession> session, QString label,
                                          QString reason, QString endKind) override;
    void reportSessionEndFailure(const QString &title, const QString &text) override;
    void setLastEndedSessionKey(const std::optional<QString> &sessionKey) override;
    void forgetSessionViewsForLogout() override { ++sessionViewsForgotten; }

    // State.
    LoginFormState form;
    MemberState memberState;
    LoginRetryCountdown countdown;
    bool mounted = true;
    bool exiting = false;
    bool idleForLogout = true;
    std::shared_ptr<ServiceSession> session;
    int viewIndex = 0;
    bool logoutInProgress = false;

    // Answers.
    std::optional<QString> newerVersion;
    bool versionCheckThrows = false;
    bool recoveryStoreThrows = false;
    std::optional<QString> signUpResult;
    bool endConfirmed = true;
    bool unmountDuringEnd = false;

    // Records.
    int rebuilds = 0;
    QElapsedTimer sinceCreated;
    std::optional<qint64> lobbyShownAfterMs;
    int passwordFocusCount = 0;
    QList<ShownMessage> toasts;
    QList<ShownMessage> timedMessages;
    int versionChecks = 0;
    QList<QString> updateRequired;
    std::optional<qint64> clockResetTo;
    int routeAfterLoginCount = 0;
    int signUpPagesOpened = 0;
    int viewerClosedCount = 0;
    QList<bool> logoutFlagChanges;
    QStringList endRequests;
    QList<std::pair<QString, QString>> endFailureReports;
    QList<std::optional<QString>> lastEndedKeys;
    int sessionViewsForgotten = 0;

private:
    QString m_recoveryFolder;
    std::optional<RecoveryStore> m_store;
};

} // namespace kavnir::test
