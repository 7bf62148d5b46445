#pragma once

#include "ledger/sessionevent.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kavnir {

// INFO, SUCCESS, WARNING, ERROR or SYSTEM.
QString sessionEventLevelName(SessionEventLevel level);

// The one line of an entry, as the LOG page, the daily files and the export show it.
QString formatLedgerLine(const SessionEvent &event);

// Every entry's line joined with CR LF: the controller's session-log text and the LOG
// page's copy of the whole ledger.
QString formatLedgerLines(const QList<SessionEvent> &events);

// session_YYYYMMDD.log for the entry's own local date, so entries made after midnight
// start the next day's file.
QString ledgerFileName(const QDate &day);

// KAVNIR/logs under the local application data folder, or empty when there is none
// (the entries then stay in memory only).
QString defaultLedgerFolder();

} // namespace kavnir
