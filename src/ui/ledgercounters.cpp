/*
 * Counts ledger entries in one pass and turns the counts into the texts and colours of the page's
 * tiles.
 */
#include "ui/ledgercounters.h"

#include "ui/viewpalette.h"

namespace kavnir {

LedgerCounters countLedgerEntries(const QList<SessionEvent> &entries)
{
    LedgerCounters counters;
    counters.total = static_cast<int>(entries.size());
    for (const SessionEvent &entry : entries) {
        // Category and level are counted independently, so a REMOTE_CLOSE entry at error level
        // adds to both remoteClose and errors. Entries of other levels still count in the total.
        if (entry.category == u"REMOTE_CLOSE")
            ++counters.remoteClose;
        if (entry.level == SessionEventLevel::warning)
            ++counters.warnings;
        else if (entry.level == SessionEventLevel::error)
            ++counters.errors;
    }
    return counters;
}

LedgerCounterTiles deriveLedgerCounterTiles(const LedgerCounters &counters)
{
    LedgerCounterTiles tiles;
    tiles.totalText = QString::number(counters.total);
    tiles.totalColor = palette::text;
    tiles.remoteCloseText = QString::number(counters.remoteClose);
    tiles.remoteCloseColor = counters.remoteClose >= 1 ? palette::amber : palette::text;
    tiles.warnErrorText =
        QString::number(counters.warnings) + u" / "_qs + QString::number(counters.errors);
    // Errors alone colour this tile: "3 / 0" stays in the plain text colour and "0 / 1" turns red.
    tiles.warnErrorColor = counters.errors >= 1 ? palette::errorRed : palette::text;
    // An empty ledger leaves nothing to copy.
    tiles.copyEnabled = counters.total >= 1;
    return tiles;
}

} // namespace kavnir
