/*
 * Tests each UTF-16 unit against three ASCII ranges, so Hangul and full-width digits are dropped
 * as well: "ab|1\r" gives "ab1".
 */
#include "account/logininput.h"

namespace kavnir {

QString sanitizeLoginInput(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
            (code >= u'0' && code <= u'9')) {
            kept.append(character);
        }
    }
    return kept;
}

} // namespace kavnir
