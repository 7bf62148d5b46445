#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

// Whether a `handoff_release_ack` reply (none: no reply at all) confirms the
// acknowledgement. For "applied", a seat that already belongs to the new computer
// counts as confirmed; for "failed" it does not.
bool releaseAckConfirmed(const std::optional<QJsonObject> &reply, bool applied);

// Tells the service whether this computer's stream is closed; true when it confirmed.
// One attempt: the service pushes the command again when it needs another answer.
QCoro::Task<bool> sendReleaseAck(std::shared_ptr<ServiceSession> session, QString commandId,
                                 QString handoffId, qint64 ownerGeneration, bool applied);

} // namespace kavnir
