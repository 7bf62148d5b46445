#pragma once

#include <QByteArray>
#include <QString>

namespace kavnir {

// Base64url with every "=" removed.
QString encodeBase64UrlNoPad(const QByteArray &bytes);

// Bytes from the operating system's secure random source; throws LauncherError when
// the source fails, since a predictable key is worse than no key.
QByteArray secureRandomBytes(int count);

// A fresh idempotency key: 24 secure-random bytes, 32 base64url characters.
QString newEventKey();

// 32 secure-random bytes as 64 lower-case hexadecimal characters.
QString newOwnerToken();

} // namespace kavnir
