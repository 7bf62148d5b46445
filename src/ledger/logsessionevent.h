#pragma once

#include "ledger/sessionevent.h"

#include <optional>

namespace kavnir {

// The one way every subsystem writes to the session event ledger. Never pass a
// password, PIN, owner token, resume token or ticket in any of the texts.
SessionEvent logSessionEvent(const QString &category, const QString &title,
                             const QString &detail = {}, std::optional<int> code = std::nullopt,
                             SessionEventLevel level = SessionEventLevel::info,
                             const std::optional<QString> &rawDetail = std::nullopt);

} // namespace kavnir
