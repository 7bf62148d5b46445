/*
 * Groups an amount as text without converting it to a number, so a long amount cannot overflow.
 */
#include "ui/amounttext.h"

namespace kavnir {

QString groupThousands(const QString &digits)
{
    if (digits.isEmpty())
        return digits;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return digits;
    }
    QString grouped;
    const qsizetype length = digits.size();
    for (qsizetype i = 0; i < length; ++i) {
        // Counts the digits still to come: "1234567" gets commas at i = 1 and i = 4, giving
        // "1,234,567".
        if (i > 0 && (length - i) % 3 == 0)
            grouped.append(u',');
        grouped.append(digits.at(i));
    }
    return grouped;
}

} // namespace kavnir
