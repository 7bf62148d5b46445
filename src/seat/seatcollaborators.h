#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

// The objects that own the wait queue, the push control socket and parking each give
// the seat session one of these; a session without one simply has no such feature.

class WaitQueueEntrance
{
public:
    virtual ~WaitQueueEntrance() = default;
    // A NO_FREE_SEAT refusal that carries a live wait-queue entry: the toast text once
    // the member joined the queue, none when the reply holds no live entry (the refusal
    // is then shown as a failure).
    virtual std::optional<QString> enterWaitQueue(const QJsonObject &queueReply) = 0;
    // The session's end is settled (confirmed, or ended by the service): a claim record
    // that started it has nothing left to recover. False when the record could not go.
    virtual bool clearClaimRecordOf(const ServiceSession &session) = 0;
};

class ControlChannel
{
public:
    virtual ~ControlChannel() = default;
    virtual void start(std::shared_ptr<ServiceSession> session) = 0;
    virtual void close() = 0;
};

class ParkedResume
{
public:
    virtual ~ParkedResume() = default;
    virtual bool isResumedPark(const ServiceSession &session) const = 0;
    // A resumed parked session still waiting for the service's park clearance.
    virtual QCoro::Task<> finishParkedResume(std::shared_ptr<ServiceSession> session) = 0;
    // The service ended the live session: a resume still on its way is dropped.
    virtual void dropResumeInFlight() = 0;
    // After the service ended the session of `endedSessionKey`: this computer's parked
    // ticket of it goes. False while parked recovery information of it is left, which
    // keeps new seats blocked.
    virtual bool cleanUpParkedTicketAfterEnd(const std::optional<QString> &endedSessionKey) = 0;
};

} // namespace kavnir
