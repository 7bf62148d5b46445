#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace kavnir {

// The `end` operation of a session: two attempts, then (unless program exit 1 is
// pending) one status probe. True when the service confirmed the end.
QCoro::Task<bool> sendEndRequest(std::shared_ptr<ServiceSession> session);

// The session's one end request. The first call fixes the end kind, exit code, detail
// and event key; a second caller while one runs shares it, and later calls re-send the
// same. True at once for a session the service never created or whose end is
// confirmed.
QCoro::Task<bool> sendExitIntentEnd(std::shared_ptr<ServiceSession> session, QString detail = {},
                                    QString endKind = u"normal"_qs, int exitCode = 0);

// Whether an `end` reply confirms the end.
bool endReplyConfirms(const QJsonObject &reply);
// Whether a status probe's reply says the session is over (`moved` does not count).
bool endProbeConfirms(const QJsonObject &reply);

} // namespace kavnir
