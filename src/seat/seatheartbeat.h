#pragma once

#include "engine/connectorlaunchoptions.h"
#include "seat/heartbeatreply.h"
#include "service/formfields.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kavnir {

enum class HeartbeatVariant
{
    periodic,  // the 15 s tick and the billing checks
    detached,  // while the remote screen is closed
    reopen,    // the check before reopening the same seat
    timeCheck, // the member's explicit time check
};

// The fields of one heartbeat in wire order; `op` first.
FormFields buildHeartbeatFields(const ServiceSession &session, HeartbeatVariant variant);

struct ReopenCheckAnswer
{
    HeartbeatAnswer heartbeat;
    std::optional<ConnectorLaunchOptions> launchOptions;
};

struct TimeCheckResult
{
    bool ended = false;
    QString reason;
    std::optional<int> remainingMinutes;
    qint64 recognizedSeconds = 0; // 0..2147483648
    bool billing = false;
};

// Each answers "not ended" for any failure in transport or form; none of them throws.
QCoro::Task<HeartbeatAnswer> sendHeartbeat(std::shared_ptr<ServiceSession> session);
QCoro::Task<HeartbeatAnswer> sendDetachedHeartbeat(std::shared_ptr<ServiceSession> session);
// Call through HeartbeatFlight::sendReopen, which first lets a detached heartbeat of
// the session settle.
QCoro::Task<ReopenCheckAnswer> sendReopenHeartbeat(std::shared_ptr<ServiceSession> session);
QCoro::Task<std::optional<TimeCheckResult>>
sendTimeCheckHeartbeat(std::shared_ptr<ServiceSession> session);

// The time check's reading of an applied reply; none when the reply neither counts
// (`ok` true) nor ends the session (`gone` true).
std::optional<TimeCheckResult> timeCheckResultOf(const QJsonObject &reply,
                                                 const HeartbeatAnswer &applied);

// The seat health of a resume probe says the same seat still runs.
bool isSeatAlive(bool probeOk, const QString &seatHealth);

} // namespace kavnir
