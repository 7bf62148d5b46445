#pragma once

#include "service/servicesession.h"

#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

// The member's text for an end the service decided, by its result code.
QString endReasonText(std::optional<int> resultCode, const QString &reason,
                      const QString &detailCode);

// The ledger code of a server-side end: 5500 plus a result code of 0..99, else 5598
// for a session the service no longer knows, else 5599.
int serverEndLedgerCode(std::optional<int> resultCode, const QString &detailCode);

// What the ledger entry and the server-ended notice say about one server-side end.
struct ServerEndDescription
{
    QString text;
    int ledgerCode = 0;
    QString ledgerCategory;
    QString ledgerTitle;
    QString ledgerDetail;
};

// From the session's last reported result and detail code and the end's reason.
ServerEndDescription describeServerEnd(const ServiceSession &session, const QString &reason);

// The notice text once this computer's parked recovery information could not be
// removed after the end: new connections stay blocked until it is.
QString withParkedCleanUpPending(const QString &text);

// The toast that tells the member the same.
struct ServerEndCleanUpToast
{
    QString text;
    std::chrono::milliseconds duration;
};
ServerEndCleanUpToast serverEndCleanUpToast();

} // namespace kavnir
