#pragma once

#include "engine/connectorlaunchoptions.h"
#include "service/formfields.h"
#include "service/servicesession.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavnir {

struct ParkPrepareResult
{
    bool ok = false;
    QString code;
    QString message;
    QString intentId;
    QString resumeToken; // the one sent
    std::optional<QDateTime> expiresAt;
};

struct ParkCommitResult
{
    bool ok = false;
    QString code;
    QString message;
    std::optional<QDateTime> expiresAt;
    bool billing = false;
};

struct ResumeProbeResult
{
    bool available = false;
    QString code;
    QString message;
    std::optional<QDateTime> expiresAt;
    std::optional<qint64> remainingMinutes;
    QString seatHealth = u"checking"_qs;
    bool watchEnabled = false;
};

struct ResumeResult
{
    bool ok = false;
    QString code;
    QString message;
    QString rotatedResumeToken;
    std::optional<QDateTime> expiresAt;
    std::optional<qint64> remainingMinutes;
    std::optional<ConnectorLaunchOptions> launchOptions;
};

// The request bodies, `op` first and the operation's own fields in wire order.
FormFields parkPrepareFields(const QString &sessionKey, const QString &eventKey,
                             const QString &deviceId, const QString &resumeToken);
FormFields parkCommitFields(const QString &sessionKey, const QString &intentId,
                            const QString &resumeToken, const QString &eventKey);
FormFields resumeProbeFields(const QString &resumeToken, const QString &deviceId);
FormFields resumeFields(const QString &resumeToken, const QString &deviceId,
                        const QString &eventKey);

// Replies as the park and resume steps read them. A reply whose timestamps are out
// of range throws, and the senders count it as a failed exchange.
ParkPrepareResult readParkPrepareReply(const QJsonObject &reply, const QString &resumeToken);
ParkCommitResult readParkCommitReply(const QJsonObject &reply);
ResumeProbeResult readResumeProbeReply(const QJsonObject &reply);
// On success the session takes the reopened seat. A seat payload that does not parse
// answers BAD_SEAT_RESPONSE with the rotated token of the seat the service reopened
// (the session keeps the seat's key when that much could be read).
ResumeResult readResumeReply(ServiceSession &session, const QJsonObject &reply,
                             const QString &resumeEventKey);

// The service says the parked seat of this ticket no longer exists; compared exactly.
bool isParkGoneCode(const QString &code);

// Refusals of `park_prepare` that clear by themselves while the seat's app context
// is being set up.
bool isParkPrepareRetryCode(const QString &code);

// A remaining-minutes count from a reply, clamped before it is narrowed anywhere.
qint64 clampRemainingMinutes(qint64 minutes);

} // namespace kavnir
