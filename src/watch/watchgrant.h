#pragma once

#include "watch/watchsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace kavnir {

// One key that a seat holds for a grant id.
struct WatchCredential
{
    QString grantId;
    QByteArray secret; // 32 bytes
    QDateTime expiry;
};

// What the viewer may fetch, from where and with which keys. Never changed once made: a
// changed grant is a new object, shared between the flows that read it.
struct WatchGrant
{
    QUrl frameUri;
    QString clientId;
    WatchCredential currentCredential;
    qint64 identityNumber = 0;
    QString identityDigest;
    WatchSettings normalSettings;
    WatchSettings detailSettings;
    QList<WatchCredential> previousCredentials;
    // SHA-1 fingerprint of the seat's certificate, as bytes or as hexadecimal text.
    std::variant<QByteArray, QString> certificatePin;
    // Carried as the provider sent it; the certificate check never consults it.
    bool unpinnedAllowed = false;
    QDateTime deliveryDeadline;
    QDateTime expiry;
    bool carryOverAllowed = false;
    std::chrono::milliseconds grace{0};
    std::chrono::milliseconds clockOffset{0};
};

using SharedWatchGrant = std::shared_ptr<const WatchGrant>;

enum class WatchGrantStatus
{
    ready,
    pending,
    denied,
    ended,
    networkError,
};

// The grant provider's answer.
struct WatchGrantResult
{
    WatchGrantStatus status = WatchGrantStatus::networkError;
    SharedWatchGrant grant;
    QString message;
    std::optional<std::chrono::milliseconds> retryDelay;
};

} // namespace kavnir
