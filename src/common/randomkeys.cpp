/*
 * Draws random bytes from OpenSSL and turns them into text keys; both key makers pass on the throw
 * when the source fails.
 */
#include "common/randomkeys.h"

#include "common/launchererror.h"

#include <openssl/rand.h>

namespace kavnir {

QString encodeBase64UrlNoPad(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // A count of zero skips the draw and returns an empty array.
    if (count > 0
        && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) {
        throw LauncherError(u"보안 난수를 만들지 못했습니다."_qs);
    }
    return bytes;
}

QString newEventKey()
{
    // 24 divides by 3, so Base64 needs no padding here.
    return encodeBase64UrlNoPad(secureRandomBytes(24));
}

QString newOwnerToken()
{
    return QString::fromLatin1(secureRandomBytes(32).toHex());
}

} // namespace kavnir
