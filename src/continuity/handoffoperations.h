#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

struct HandoffProbeResult
{
    bool available = false;
    QString code;
    QString message;
    QString maskedPhone;
    QString shopName;
    QString seatAddress;
};

struct HandoffBeginResult
{
    bool ok = false;
    QString code;
    QString message;
    QString handoffId;
    QString maskedPhone;
    std::optional<QDateTime> expiresAt;
};

// What `handoff_status` and `handoff_verify` answer.
struct HandoffStatusResult
{
    bool ok = false;
    QString code;
    QString message;
    QString state;
    bool ready = false;
    QString sessionKey;
    std::optional<QDateTime> expiresAt;
    qint64 ownerGeneration = 0;
};

// The fields of one `handoff_verify`.
struct HandoffVerifyFields
{
    QString handoffId;
    QString otp;
    QString requestKey;
    QString resumeToken;
    QString ownerToken;
};

// Service codes are compared trimmed and in upper case.
QString normalizeHandoffCode(const QString &code);

// The service has nothing to hand over; new seats may be requested.
bool isNoTransferableHandoffCode(const QString &code);
// The take-over request is over, one way or another.
bool isTerminalHandoffCode(const QString &code);
bool isUnsupportedHandoffCode(const QString &code);
// States are compared exactly as sent.
bool isTerminalHandoffState(const QString &state);
bool isCodeWaitingHandoffState(const QString &state);

// A handoff id in the form the service gives it.
bool isHandoffIdShape(const QString &handoffId);

// The reply readers, for a reply object or for no reply at all (any failure).
HandoffProbeResult readHandoffProbeReply(const std::optional<QJsonObject> &reply);
HandoffBeginResult readHandoffBeginReply(const std::optional<QJsonObject> &reply);
HandoffStatusResult readHandoffStatusReply(const std::optional<QJsonObject> &reply);

QCoro::Task<HandoffProbeResult> sendHandoffProbe(std::shared_ptr<ServiceSession> session);
QCoro::Task<HandoffBeginResult> sendHandoffBegin(std::shared_ptr<ServiceSession> session,
                                                 QString beginRequestKey, QString resumeToken);
QCoro::Task<HandoffStatusResult> sendHandoffStatus(std::shared_ptr<ServiceSession> session,
                                                   QString requestId);
QCoro::Task<HandoffStatusResult> sendHandoffVerify(std::shared_ptr<ServiceSession> session,
                                                   HandoffVerifyFields fields);

} // namespace kavnir
