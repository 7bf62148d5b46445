#pragma once

#include "account/memberstate.h"
#include "controller/billedtimestate.h"
#include "controller/busystate.h"
#include "controller/connectionscreenstate.h"
#include "controller/currentsessionstate.h"
#include "controller/heartbeatstate.h"
#include "engine/engineevent.h"
#include "service/memberprofile.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kavnir {

class EngineSupervisor;

// A recovery record that names its owner: the member and the dealer it was made for.
struct OwnedRecord
{
    QString userId;
    QString dealerCode;
};

// What other flows leave unsettled that must be settled before a new seat is asked for.
// Each flag belongs to the flow that sets it (program-exit record, hand-over, claim
// record, wait queue, parked ticket); the connect flow only reads them.
struct ConnectBlockers
{
    bool exitRecordPendingOrChecking = false;
    bool handoverCheckRunning = false;
    bool handoverRecordUnreadable = false;
    std::optional<OwnedRecord> handoverRecord;
    bool otherComputerUnsettled = false;
    bool claimRecordUnreadable = false;
    std::optional<OwnedRecord> claimRecord;
    bool waitQueueEntryHeld = false;
    bool parkedTicketHeld = false;
    bool recoveryCleanUpOutstanding = false;
};

// What the seat-session flows (connect, engine events, billing start, heartbeat, billed
// time) need of the controller: the state groups they touch and the few things only the
// controller can do. Every flow holds a guard on lifetimeObject() and touches nothing of
// the host once it is gone.
//
// The operations of flows that are not built yet have defaults here that keep a seat
// the service assigned tracked: a default never forgets a live session without ending
// it on the service first.
class SessionHost
{
public:
    virtual ~SessionHost() = default;

    virtual QObject *lifetimeObject() = 0;
    // Still showing its window ("the screen exists").
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;
    virtual bool isLoggedIn() const = 0;

    virtual CurrentSessionState &currentSession() = 0;
    virtual ConnectionScreenState &connectionScreen() = 0;
    virtual HeartbeatState &heartbeat() = 0;
    virtual BilledTimeState &billedTime() = 0;
    virtual MemberState &member() = 0;
    virtual BusyState &busy() = 0;
    virtual const MemberProfile &memberProfile() const = 0;
    virtual int streamingPreset() const = 0;
    virtual EngineSupervisor &supervisor() = 0;

    // Tells the screens that the state changed.
    virtual void rebuild() = 0;
    virtual void setViewIndex(int index) = 0;
    // "|" separates the lines of both.
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;
    virtual void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                  const QString &title) = 0;
    // A toast in an accent colour ("#RRGGBB"; empty: the default look).
    virtual void showAccentToast(const QString &text, std::chrono::milliseconds duration,
                                 const QString &accentColour);
    // Restores, shows and focuses the window; failures are ignored.
    virtual void bringWindowToFront() = 0;

    // --- Operations of other flows -------------------------------------------------

    virtual ConnectBlockers connectBlockers() const { return {}; }

    // The end of the live session with its clean-up; true when the service confirmed
    // it. The default sends the session's one end request and, once confirmed, forgets
    // the session; unconfirmed, the session stays live.
    virtual QCoro::Task<bool> endSessionAndCleanUp(QString detail, QString endKind);
    virtual void reportSessionEndFailure(const QString &title, const QString &text);
    // The connection-error report to the service; the default sends none.
    virtual QCoro::Task<> reportConnectionError(std::shared_ptr<ServiceSession> session,
                                                QString text, QString category, int legacyCode);
    // A NO_FREE_SEAT refusal that carries a live wait-queue entry: the toast text once
    // the member joined the queue, none when the reply holds no live entry (the refusal
    // is then shown as a failure). The default has no wait queue.
    virtual std::optional<QString> enterWaitQueue(const QJsonObject &queueReply);
    virtual void startControlSocket(std::shared_ptr<ServiceSession> session);
    virtual void closeControlSocket();
    // An engine failure of the session. The default stops the engine, ends the failed
    // attempt on the service and shows the failure.
    virtual QCoro::Task<> handleEngineFailure(std::shared_ptr<ServiceSession> session,
                                              EngineEvent event);
    // The service ended the session. The default raises the server-ended notice and
    // forgets the session after stopping the engine.
    virtual QCoro::Task<> handleServerSessionEnd(std::shared_ptr<ServiceSession> session,
                                                 QString reason);
    // Program exit of the first kind without asking.
    virtual void exitProgramFully(const QString &detail, const QString &endKind, int exitCode);
    // A resumed parked session still waiting for the service's park clearance.
    virtual QCoro::Task<> finishParkedResume(std::shared_ptr<ServiceSession> session);
    virtual bool isResumedPark(const ServiceSession &session) const;

    // Failure texts and codes. The defaults show the legacy code itself and the text
    // as given.
    virtual int supportCodeForLegacyCode(int legacyCode, const QString &text) const;
    virtual QString connectFailureMessage(int legacyCode, const QString &text) const;
    virtual QString engineFailureShortLabel(int legacyCode) const;
};

// Makes `session` the live session (none clears it).
void setLiveSession(CurrentSessionState &state, std::shared_ptr<ServiceSession> session);

// The session is the one whose heartbeat runs.
bool isLiveSession(SessionHost &host, const std::shared_ptr<ServiceSession> &session);

// A remaining-minutes value from a reply: negative values count as 0.
void storeRemainingMinutes(SessionHost &host, std::optional<int> minutes);

} // namespace kavnir
