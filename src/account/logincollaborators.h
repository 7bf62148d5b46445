#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

// The objects that own the version check, the sign-up page and the live session each
// give the member's login one of these; a login without one goes without the feature.

class PublishedVersionGate
{
public:
    virtual ~PublishedVersionGate() = default;
    // The single-flight check of the published version: the published version text when
    // it is newer than this build, none when it is not or the check failed.
    virtual QCoro::Task<std::optional<QString>> newerPublishedVersion() = 0;
    // Takes over when a newer version must be installed first; closes the program.
    virtual void runUpdateRequired(const QString &publishedVersion) = 0;
};

class SignUpEntrance
{
public:
    virtual ~SignUpEntrance() = default;
    // Opens the sign-up page and waits for it to close: the registered member ID, or
    // none.
    virtual QCoro::Task<std::optional<QString>> openSignUpPage() = 0;
};

// What the logout asks of whoever ends the live session.
class LogoutSessionEnd
{
public:
    virtual ~LogoutSessionEnd() = default;
    virtual std::shared_ptr<ServiceSession> liveSession() const = 0;
    // The single-flight end of the live session with its retries; true when the service
    // confirmed the end.
    virtual QCoro::Task<bool> endForLogout(std::shared_ptr<ServiceSession> session, QString label,
                                           QString reason, QString endKind) = 0;
    virtual void reportLogoutFailure(const QString &title, const QString &text) = 0;
    virtual void rememberEndedSession(const std::optional<QString> &sessionKey) = 0;
    // After the confirmed end of `sessionKey`: this computer's parked ticket of it goes.
    // An unreadable ticket file or another session's ticket stays; false while parked
    // recovery information of the ended session is left.
    virtual bool cleanUpParkedTicketAfterEnd(const std::optional<QString> &sessionKey) = 0;
    // Forgets the wait-queue state, the seat-reassignment panel and the server-ended
    // notice.
    virtual void forgetSessionViews() = 0;
};

} // namespace kavnir
