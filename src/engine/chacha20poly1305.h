#pragma once

#include <QByteArray>

namespace kavnir {

struct AeadSealed
{
    QByteArray ciphertext;
    QByteArray tag;
};

// ChaCha20-Poly1305 (RFC 8439) with a 32-byte key, a 12-byte nonce and a 16-byte tag.
// Throws LauncherError when the key or nonce has the wrong size or the cipher fails.
AeadSealed sealChaCha20Poly1305(const QByteArray &key, const QByteArray &nonce,
                                const QByteArray &associatedData, const QByteArray &plaintext);

} // namespace kavnir
