#pragma once

#include "seat/controlcommand.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

// A fresh socket address and ticket for the session (`socket_access`); none when the
// service refused, reported the session ended, or could not be reached. A refusal keeps
// its result code on the session.
QCoro::Task<std::optional<ControlSocketEndpoint>>
fetchSocketAccess(std::shared_ptr<ServiceSession> session);

// The service's reply to `socket_access`, read into the session.
std::optional<ControlSocketEndpoint> applySocketAccessReply(ServiceSession &session,
                                                            const QJsonObject &reply);

// Tells the service how far a command got ("received" or "applied"); true once it
// acknowledged.
QCoro::Task<bool> sendControlAck(std::shared_ptr<ServiceSession> session, QString commandId,
                                 QString ackState);

// A `control_ack` reply that counts.
bool controlAckConfirmed(const QJsonObject &reply);

} // namespace kavnir
