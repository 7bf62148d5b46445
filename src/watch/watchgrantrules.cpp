/*
 * Holds the checks and selections made on grants and their keys; the caller passes in the time, so
 * one call judges everything by the same moment. isAcceptableWatchGrant screens what the provider
 * sent, mergeWatchGrant lets a replaced key live on for a short grace, and watchCredentialList
 * picks the keys to try, the current one first. The remaining functions answer the fetch's
 * questions about expiry, delivery and the certificate pin.
 */
#include "watch/watchgrantrules.h"

#include "common/anchoredpattern.h"
#include "common/timings.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

namespace kavnir {

namespace {

constexpr qsizetype secretSize = 32;
constexpr qsizetype maxCredentials = 3;
// Together with the current key this fills the three places that watchCredentialList allows.
constexpr qsizetype maxCarriedCredentials = 2;

bool isUsableCredential(const WatchCredential &credential, const QDateTime &now)
{
    return !credential.grantId.isEmpty() && credential.secret.size() == secretSize &&
           credential.expiry.isValid() && credential.expiry > now;
}

// Keys may be carried over only when all of this is equal. The secret is left out, since a new
// secret under the same grant id is what a merge is for.
bool describeSameSeat(const WatchGrant &a, const WatchGrant &b)
{
    return a.currentCredential.grantId == b.currentCredential.grantId && a.frameUri == b.frameUri &&
           a.clientId == b.clientId && a.identityNumber == b.identityNumber &&
           a.identityDigest == b.identityDigest && a.normalSettings == b.normalSettings &&
           a.detailSettings == b.detailSettings;
}

} // namespace

QString watchCredentialKeyText(const WatchCredential &credential)
{
    // Identifies a key when duplicates are dropped: the same grant id with another secret counts
    // as a different key.
    return credential.grantId + u':' + QString::fromLatin1(credential.secret.toHex());
}

QString normalizeWatchHost(const QString &host)
{
    QString normal = host.trimmed().toLower();
    if (normal.startsWith(u'['))
        normal.remove(0, 1);
    if (normal.endsWith(u']'))
        normal.chop(1);
    return normal;
}

bool isAllowedFrameUri(const QUrl &uri, const QString &allowedHost, int allowedPort)
{
    if (!uri.isValid() || uri.scheme().toLower() != u"https")
        return false;
    const QString host = normalizeWatchHost(uri.host());
    // Only a literal IP address passes, so no name lookup can decide where the request goes.
    if (QHostAddress(host).isNull())
        return false;
    // A missing port counts as 443. The path must match exactly in its encoded form, and user
    // info, a query or a fragment rules the address out.
    return host == normalizeWatchHost(allowedHost) && uri.port(443) == allowedPort &&
           uri.path(QUrl::FullyEncoded) == u"/kavnir/watch-frame" && uri.userInfo().isEmpty() &&
           uri.query().isEmpty() && uri.fragment().isEmpty();
}

QList<WatchCredential> watchCredentialList(const WatchGrant &grant, const QDateTime &now)
{
    QList<WatchCredential> list;
    QSet<QString> seen;
    QList<WatchCredential> candidates{grant.currentCredential};
    candidates.append(grant.previousCredentials);
    for (const WatchCredential &credential : std::as_const(candidates)) {
        const QString key = watchCredentialKeyText(credential);
        if (!isUsableCredential(credential, now) || seen.contains(key))
            continue;
        seen.insert(key);
        list.append(credential);
        if (list.size() == maxCredentials)
            break;
    }
    return list;
}

WatchGrant mergeWatchGrant(const WatchGrant &newGrant, const WatchGrant &oldGrant,
                           const QDateTime &now)
{
    if (!newGrant.carryOverAllowed || newGrant.grace < std::chrono::milliseconds(1) ||
        !describeSameSeat(newGrant, oldGrant)) {
        return newGrant;
    }
    QList<WatchCredential> candidates = newGrant.previousCredentials;
    // The new grant's own earlier keys take the places first, and the old current key gets one if
    // any is left. The old grant's earlier keys are not carried, so they do not pile up over
    // renewals.
    candidates.append(oldGrant.currentCredential);
    QSet<QString> seen{watchCredentialKeyText(newGrant.currentCredential)};
    const QDateTime graceEnd = now.addMSecs(newGrant.grace.count());
    QList<WatchCredential> kept;
    for (WatchCredential candidate : std::as_const(candidates)) {
        const QString key = watchCredentialKeyText(candidate);
        if (!(candidate.expiry > now) || seen.contains(key))
            continue;
        seen.insert(key);
        // The grace can shorten a key's life but not extend it. With a grace of 30 seconds at
        // 12:00:00, a key valid until 12:05:00 ends at 12:00:30, while one ending at 12:00:10
        // keeps its time.
        candidate.expiry = std::min(candidate.expiry, graceEnd);
        kept.append(candidate);
        if (kept.size() == maxCarriedCredentials)
            break;
    }
    WatchGrant merged = newGrant;
    merged.previousCredentials = kept;
    return merged;
}

bool isAcceptableWatchGrant(const WatchGrant &grant, const QString &allowedHost, int allowedPort)
{
    static const AnchoredPattern digest(u"[0-9a-f]{64}"_qs);
    return grant.identityNumber > 0 && digest.matches(grant.identityDigest) &&
           isAllowedFrameUri(grant.frameUri, allowedHost, allowedPort);
}

bool currentCredentialExpiresSoon(const WatchGrant &grant, const QDateTime &now)
{
    // Also true for a key that has already expired, as the difference is then negative.
    return now.msecsTo(grant.currentCredential.expiry) <= timings().watchExpiresSoon.count();
}

bool hasWatchGrantExpired(const WatchGrant &grant, const QDateTime &now)
{
    return now >= grant.expiry;
}

bool isWatchGrantBeingDelivered(const WatchGrant &grant, const QDateTime &now)
{
    return now < grant.deliveryDeadline;
}

QString watchCertificatePinHex(const WatchGrant &grant)
{
    if (const auto *bytes = std::get_if<QByteArray>(&grant.certificatePin))
        return QString::fromLatin1(bytes->toHex());
    static const QRegularExpression notHex(u"[^0-9a-fA-F]"_qs);
    QString text = std::get<QString>(grant.certificatePin);
    // Separators and letter case do not matter: "AB:CD" becomes "abcd". Text without any
    // hexadecimal digit gives an empty pin, which the certificate check refuses.
    return text.remove(notHex).toLower();
}

} // namespace kavnir
