/*
 * Checks single text fields of saved records, by whole-text pattern or by length.
 */
#include "continuity/recordfields.h"

#include "common/anchoredpattern.h"

namespace kavnir {

bool matchesPattern(const QString &pattern, const QString &text)
{
    return AnchoredPattern(pattern).matches(text);
}

bool isRecordUserId(const QString &userId)
{
    // Trimming serves the blank test only: 127 letters between two spaces count as 129 and are
    // refused.
    return !userId.trimmed().isEmpty() && userId.size() <= 128;
}

bool isRecordDealerCode(const QString &dealerCode)
{
    return matchesPattern(u"[A-Za-z0-9_-]{1,64}"_qs, dealerCode);
}

bool isRecordRequestKey(const QString &key)
{
    return matchesPattern(u"[A-Za-z0-9_-]{24,128}"_qs, key);
}

} // namespace kavnir
