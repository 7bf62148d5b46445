/*
 * Builds and checks a two-part owner identity in one canonical form. The check has no rules of its
 * own: it splits the text, runs both parts through the builder and compares, so a change to the
 * builder changes the check as well.
 */
#include "engine/reconnectowneridentity.h"

#include "common/launchererror.h"

#include <QStringList>

#include <algorithm>

namespace kavnir {

namespace {

constexpr char16_t separator = u'\u2605';
constexpr qsizetype maxIdentityBytes = 512;

QString canonicalPart(const QString &part)
{
    QString result = part.trimmed();
    // Folds A to Z only, without Unicode case mapping; a non-ASCII letter stays as it is and fails
    // the range test below.
    for (QChar &c : result) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    const bool printable = std::all_of(result.cbegin(), result.cend(), [](QChar c) {
        return c.unicode() >= 33 && c.unicode() <= 126;
    });
    if (result.isEmpty() || !printable) {
        throw FormatError(u"재연결 소유자 식별값 형식 오류"_qs);
    }
    return result;
}

} // namespace

QString buildReconnectOwnerIdentity(const QString &ownerNamespace, const QString &member)
{
    const QString identity =
        canonicalPart(ownerNamespace) + QChar(separator) + canonicalPart(member);
    if (identity.toUtf8().size() > maxIdentityBytes) {
        throw FormatError(u"재연결 소유자 식별값 길이 초과"_qs);
    }
    return identity;
}

bool isCanonicalOwnerIdentity(const QString &identity)
{
    const QStringList parts = identity.split(QChar(separator));
    if (parts.size() != 2) {
        return false;
    }
    try {
        // "AB★c" rebuilds as "ab★c", differs from the input and is therefore not canonical.
        return buildReconnectOwnerIdentity(parts.at(0), parts.at(1)) == identity;
    } catch (const FormatError &) {
        return false;
    }
}

} // namespace kavnir
