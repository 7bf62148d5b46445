#pragma once

#include "service/servicesession.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// The end kinds under which an end may become a program exit of the first kind.
bool isExitIntentKind(const QString &kind);

// Marks the session for program exit 1: from now on its transport lets only the end
// (and the two operations that must still reach the service) through, its picture
// and billing count as stopped, and its exit event key, kind and time are fixed. A
// session already marked keeps its first marking. Throws InvalidArgumentError
// ("kind") for a kind that is not accepted.
void enterExitIntentMode(ServiceSession &session, const QString &detail, int exitCode,
                         const QString &kind);

// The intent time as the record and the end request carry it: UTC, milliseconds, "Z".
QString formatExitIntentTime(const QDateTime &time);
// The stored intent time, or none when it is not an ISO 8601 time.
std::optional<QDateTime> parseExitIntentTime(const QString &text);

// The last failed end exchange of the session for the ledger, or "" when there was
// none.
QString describeEndAttempts(const ServiceSession &session);

} // namespace kavnir
