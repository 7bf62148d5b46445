#pragma once

#include "service/servicesession.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// The end kinds of the ends that close the program: each becomes a program exit of the
// first kind, re-sent until the service confirms it.
bool isExitIntentKind(const QString &kind);
// Every end kind the launcher sends.
bool isEndKind(const QString &kind);

// Marks the session for program exit 1: from now on its transport lets only the end
// (and the two operations that must still reach the service) through, its picture
// and billing count as stopped, and its exit event key, kind and time are fixed. A
// session already marked keeps its first marking; a session whose end already went out
// keeps that end's key, kind, code and detail. Otherwise throws InvalidArgumentError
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
