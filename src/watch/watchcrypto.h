#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavnir {

// The digests and ciphers of the watch-frame exchange, through OpenSSL.
QString sha256Hex(const QByteArray &data);
QString hmacSha256Hex(const QByteArray &key, const QByteArray &data);
// HKDF-SHA-256 (RFC 5869); empty when the library refuses.
QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, const QByteArray &info,
                      int length);
// AES-256-GCM decryption; none when the tag does not verify or the inputs are malformed.
std::optional<QByteArray> openAes256Gcm(const QByteArray &key, const QByteArray &nonce,
                                        const QByteArray &tag, const QByteArray &associatedData,
                                        const QByteArray &ciphertext);

} // namespace kavnir
