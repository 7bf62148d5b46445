#include "ledger/logsessionevent.h"

#include "common/clock.h"

namespace kavnir {

// Placeholder until the ledger proper lands: keeps callers compiling and numbered.
SessionEvent logSessionEvent(const QString &category, const QString &title, const QString &detail,
                             std::optional<int> code, SessionEventLevel level,
                             const std::optional<QString> &)
{
    static qint64 next = 1;
    const QString trimmed = category.trimmed();
    return SessionEvent{next++,   wallClockNow().toLocalTime(),
                        trimmed.isEmpty() ? u"SYSTEM"_qs : trimmed,
                        title,    detail,
                        code,     level};
}

} // namespace kavnir
