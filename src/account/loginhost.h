#pragma once

#include "account/loginformstate.h"
#include "account/loginretrycountdown.h"
#include "account/memberstate.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kavnir {

class RecoveryStore;
struct ServiceSession;

// What the login and logout flows need of the controller: its login-form and member
// state, and the few things only the controller can do. The flows hold a guard on
// lifetimeObject() and touch nothing of the host once it is gone.
class LoginHost
{
public:
    virtual ~LoginHost() = default;

    // Destroyed together with the host; a flow stops when it is gone.
    virtual QObject *lifetimeObject() = 0;
    // Still showing its window; a flow that finds it unmounted drops its result.
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;

    virtual LoginFormState &loginForm() = 0;
    virtual MemberState &member() = 0;
    virtual LoginRetryCountdown &loginRetryCountdown() = 0;
    // Tells the screens that the state changed.
    virtual void rebuild() = 0;
    virtual void setViewIndex(int index) = 0;
    virtual void focusPasswordField() = 0;

    // "|" separates the lines of both.
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;
    virtual void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                  const QString &title) = 0;

    // The single-flight check of the published version: the published version text when
    // it is newer than this build, none when it is not or the check failed.
    virtual QCoro::Task<std::optional<QString>> newerPublishedVersion() = 0;
    // Takes over when a newer version must be installed first; closes the program.
    virtual void runUpdateRequired(const QString &publishedVersion) = 0;

    // Made on first use; throws when this computer offers no place for it.
    virtual const RecoveryStore &recoveryStore() = 0;
    virtual void resetRemainingTimeClock(qint64 minutes) = 0;
    // Starts the routing after a successful login with its own lifetime plan.
    virtual void routeAfterLogin() = 0;

    // Opens the sign-up page and waits for it to close: the registered member ID, or
    // none.
    virtual QCoro::Task<std::optional<QString>> openSignUpPage() = 0;

    // Logout. True when nothing that a logout would cut short is running (spectating
    // page, logout, post-login routing, parked check, resume, parked-lobby end, park
    // preparation, wait-queue cancel, connect) and the program is not exiting.
    virtual bool isIdleForLogout() const = 0;
    // Closes the spectating viewer if one is open and raises the resume generation, so a
    // late resume completion is dropped.
    virtual void closeViewerAndDropResume() = 0;
    virtual void setLogoutInProgress(bool inProgress) = 0;
    virtual std::shared_ptr<ServiceSession> currentSession() = 0;
    // The single-flight end of the live session with its retries; true when the service
    // confirmed the end.
    virtual QCoro::Task<bool> endSessionWithRetry(std::shared_ptr<ServiceSession> session,
                                                  QString label, QString reason,
                                                  QString endKind) = 0;
    virtual void reportSessionEndFailure(const QString &title, const QString &text) = 0;
    virtual void setLastEndedSessionKey(const std::optional<QString> &sessionKey) = 0;
    // Forgets the wait-queue state, the seat-reassignment panel and the server-ended
    // notice.
    virtual void forgetSessionViewsForLogout() = 0;
};

} // namespace kavnir
