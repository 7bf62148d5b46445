/*
 * Forwards each entry to the one shared ledger instance and returns the event that its append
 * gives back, so callers need no ledger pointer.
 */
#include "ledger/logsessionevent.h"

#include "ledger/sessioneventledger.h"

namespace kavnir {

SessionEvent logSessionEvent(const QString &category, const QString &title, const QString &detail,
                             std::optional<int> code, SessionEventLevel level,
                             const std::optional<QString> &rawDetail)
{
    return SessionEventLedger::instance()->append(category, title, detail, code, level, rawDetail);
}

} // namespace kavnir
