#pragma once

#include "watch/watchgrant.h"

#include <QDateTime>

namespace kavnir {

// Grant id, ":" and the secret in lower-case hexadecimal: what identifies a key.
QString watchCredentialKeyText(const WatchCredential &credential);

// Trimmed, lower-cased, without a "[" at the start and a "]" at the end.
QString normalizeWatchHost(const QString &host);

// The frame endpoint may only be the seat itself: https to the allowed IP literal and
// port, the frame path, nothing else.
bool isAllowedFrameUri(const QUrl &uri, const QString &allowedHost, int allowedPort);

// The keys in the order they are tried: at most 3, each well-formed, distinct and not yet
// expired, so a carried-over key stops being tried once its grace has passed.
QList<WatchCredential> watchCredentialList(const WatchGrant &grant, const QDateTime &now);

// The new grant, carrying over keys of the old one for the grace time when both describe
// the same seat and capture settings.
WatchGrant mergeWatchGrant(const WatchGrant &newGrant, const WatchGrant &oldGrant,
                           const QDateTime &now);

// A grant as the provider sent it passes these before it is cached.
bool isAcceptableWatchGrant(const WatchGrant &grant, const QString &allowedHost, int allowedPort);

bool currentCredentialExpiresSoon(const WatchGrant &grant, const QDateTime &now);
bool hasWatchGrantExpired(const WatchGrant &grant, const QDateTime &now);
bool isWatchGrantBeingDelivered(const WatchGrant &grant, const QDateTime &now);

// The pin as lower-case hexadecimal; empty when there is none.
QString watchCertificatePinHex(const WatchGrant &grant);

} // namespace kavnir
