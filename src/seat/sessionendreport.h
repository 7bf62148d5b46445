#pragma once

#include "service/servicesession.h"

#include <QString>

#include <chrono>

namespace kavnir {

// What reportSessionEndFailure writes and shows.
struct SessionEndFailureReport
{
    QString ledgerCategory;
    QString ledgerTitle;
    QString ledgerDetail;
    QString toastText;
    std::chrono::milliseconds toastDuration;
};

// The ledger keeps one line per entry, so the message's line breaks become spaces
// there; the toast shows it as written.
SessionEndFailureReport buildSessionEndFailureReport(const QString &title, const QString &message);

// The detail of the ledger entry that opens an end: the end kind and the detail, or
// a note that none was given.
QString sessionEndStartDetail(const QString &endKind, const QString &detail);

// The detail of the entry for an end the service did not confirm while the seat is
// kept watched, with the last exchange's diagnostics when there are any.
QString unconfirmedEndDetail(const ServiceSession &session);

} // namespace kavnir
