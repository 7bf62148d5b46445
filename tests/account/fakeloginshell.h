/*
 * Gives login and logout tests a single object to hand to the flows wherever they expect the
 * shell, the version gate, the sign-up entrance or the session end. A test sets the state and
 * answer fields, starts a flow, lets the event loop turn and then reads the record fields. The
 * overrides with a body here just read or change those fields, so nothing is drawn. Counts and
 * lists grow for as long as the object lives, so two flows run on one object add up.
 */
#pragma once

#include "account/logincollaborators.h"
#include "account/loginshellport.h"
#include "account/memberlogin.h"
#include "continuity/continuitystate.h"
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

// A real MemberLogin in the shell and among the collaborators as the login and logout
// flows see them: state in plain fields, every request recorded, every answer set by the
// test and delivered on a later turn.
class FakeLoginShell : public QObject,
                       public LoginShellPort,
                       public PublishedVersionGate,
                       public SignUpEntrance,
                       public LogoutSessionEnd
{
    Q_OBJECT

public:
    explicit FakeLoginShell(QString recoveryFolder = {});

    // LoginShellPort.
    bool isMounted() const override { return mounted; }
    bool isExiting() const override { return exiting; }
    const MemberState &member() const override { return memberState; }
    void setMember(MemberState member) override { memberState = std::move(member); }
    // Counts the call instead of rebuilding anything, so a test can tell one rebuild from two.
    void loginChanged() override { ++rebuilds; }
    void setViewIndex(LauncherView::Page page) override;
    void showToast(const QString &text, std::chrono::milliseconds duration,
                   const QString &accentColour) override;
    void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                          const QString &title) override;
    void startRoutingAfterLogin() override { ++routeAfterLoginCount; }
    // Exiting wins over the test's own setting: with `idleForLogout` true and `exiting` true the
    // answer is false.
    bool isIdleForLogout() const override { return idleForLogout && !exiting; }
    void closeViewerAndDropResume() override { ++viewerClosedCount; }
    void setLogoutInProgress(bool inProgress) override;

    // PublishedVersionGate.
    QCoro::Task<std::optional<QString>> newerPublishedVersion() override;
    void runUpdateRequired(const QString &publishedVersion) override;

    // SignUpEntrance.
    QCoro::Task<std::optional<QString>> openSignUpPage() override;

    // LogoutSessionEnd.
    std::shared_ptr<ServiceSession> liveSession() const override { return session; }
    QCoro::Task<bool> endForLogout(std::shared_ptr<ServiceSession> session, QString label,
                                   QString reason, QString endKind) override;
    void reportLogoutFailure(const QString &title, const QString &text) override;
    void rememberEndedSession(const std::optional<QString> &sessionKey) override;
    // The launcher's own clean-up, over `continuity` and the recovery folder.
    bool cleanUpParkedTicketAfterEnd(const std::optional<QString> &sessionKey) override;
    void forgetSessionViews() override { ++sessionViewsForgotten; }

    const RecoveryStore &recoveryStore();

    // The login under test and its own state.
    MemberLogin login;
    // These two are references, so they must be bound in the constructor. `login` is declared
    // before them and is therefore built first; keep that order if they refer into it.
    LoginFormState &form;
    LoginRetryCountdown &countdown;

    // State.
    MemberState memberState;
    bool mounted = true;
    bool exiting = false;
    bool idleForLogout = true;
    std::shared_ptr<ServiceSession> session;
    int viewIndex = LauncherView::Login;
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
    // Empty means that no time was recorded, which a plain number could not tell from 0 ms.
    std::optional<qint64> lobbyShownAfterMs;
    QList<ShownMessage> toasts;
    QList<ShownMessage> timedMessages;
    int versionChecks = 0;
    QList<QString> updateRequired;
    std::optional<qint64> clockResetTo;
    int routeAfterLoginCount = 0;
    int signUpPagesOpened = 0;
    int viewerClosedCount = 0;
    // A list next to the plain `logoutInProgress`, because a flag that was set and cleared again
    // ends where it began.
    QList<bool> logoutFlagChanges;
    QStringList endRequests;
    QList<std::pair<QString, QString>> endFailureReports;
    // An entry without a key still counts as a call: a list with one empty optional is not the
    // same as an empty list.
    QList<std::optional<QString>> lastEndedKeys;
    // The parked ticket and its flags as the launcher holds them.
    ContinuityState continuity;
    int sessionViewsForgotten = 0;

private:
    QString m_recoveryFolder;
    // Optional, so the shell can exist before any store does; `recoveryStore()` is not const,
    // which lets it fill this in when asked.
    std::optional<RecoveryStore> m_store;
};

} // namespace kavnir::test
