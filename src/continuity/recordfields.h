#pragma once

#include <QString>

namespace kavnir {

// The rules the wait-queue claim and the device hand-over records share for the fields
// both of them hold.

// True when the whole of `text` matches `pattern`, which carries no anchors.
bool matchesPattern(const QString &pattern, const QString &text);

// Not blank and at most 128 characters.
bool isRecordUserId(const QString &userId);

// 1 to 64 letters, digits, '_' or '-'.
bool isRecordDealerCode(const QString &dealerCode);

// A request key the service deduplicates on: 24 to 128 letters, digits, '_' or '-'.
bool isRecordRequestKey(const QString &key);

} // namespace kavnir
