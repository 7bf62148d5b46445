#include "continuity/recordfields.h"

#include <QRegularExpression>

namespace kavnir {

bool matchesPattern(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

bool isRecordUserId(const QString &userId)
{
    return !userId.trimmed().isEmpty() && userId.size() <= 128;
}

bool isRecordDealerCode(const QString &dealerCode)
{
    return matchesPattern(u"^[A-Za-z0-9_-]{1,64}$"_qs, dealerCode);
}

bool isRecordRequestKey(const QString &key)
{
    return matchesPattern(u"^[A-Za-z0-9_-]{24,128}$"_qs, key);
}

} // namespace kavnir
