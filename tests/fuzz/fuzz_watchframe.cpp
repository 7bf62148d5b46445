// A 200 answer of the seat's watch-frame endpoint, sealed as the seat seals it, and the
// body of a 409 answer. The input is three lines and a body: the capture-time header as
// the seat writes it, this computer's clock in milliseconds, the measured offset of the
// service's clock in milliseconds, then the picture.

#include "buildsettings.h"
#include "common/randomkeys.h"
#include "common/timings.h"
#include "fuzzsupport.h"
#include "watch/signedwatchrequest.h"
#include "watch/watchcrypto.h"
#include "watch/watchresponsecheck.h"

#include <QList>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace kavnir;
using namespace kavnir::fuzz;
using namespace std::chrono_literals;

namespace {

const QString grantId = u"g-123"_qs;
const QString nonce = u"AAECAwQFBgcICQoLDA0ODw"_qs;
// Twelve bytes, the default IV length of AES-GCM, which seal() relies on by setting no other. The
// header has to carry the same bytes for the reply to open.
const QByteArray iv = QByteArray::fromHex("0102030405060708090a0b0c");
// The service's clock offset is only ever kept within 30 days.
constexpr qint64 offsetLimitMs = 2'592'000'000;

// Makes the fixed bytes 0 to 31. The credential and the key derivation both call this, and they
// must agree or the reply cannot be opened.
QByteArray secret()
{
    QByteArray bytes(32, '\0');
    for (int i = 0; i < 32; ++i)
        bytes[i] = char(i);
    return bytes;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Encrypts with AES-256-GCM under the fixed IV, returns the ciphertext and puts the 16-byte tag
// into the last argument. The key must be 32 bytes long.
QByteArray seal(const QByteArray &key, const QByteArray &aad, const QByteArray &plain,
                QByteArray &tag)
{
    // The smart pointer frees the context when the function returns.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int total = 0;
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(iv));
    // A null output buffer marks these bytes as associated data: they are authenticated but not
    // encrypted, and must go in before the picture.
    EVP_EncryptUpdate(context.get(), nullptr, &written, bytes(aad), int(aad.size()));
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                      bytes(plain), int(plain.size()));
    total = written;
    EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(out.data()) + total,
                        &written);
    total += written;
    tag.resize(16);
    // The tag exists only once EVP_EncryptFinal_ex has run.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag.data());
    // GCM adds no padding, so this cuts off the 16 spare bytes and leaves as many as the picture
    // has.
    out.resize(total);
    return out;
}

// Blanks around the number are allowed; text that is no number, or one too large for qint64, gives
// the fallback.
qint64 numberOr(const QByteArray &line, qint64 fallback)
{
    bool ok = false;
    const qint64 number = line.trimmed().toLongLong(&ok);
    return ok ? number : fallback;
}

// The seat writes the capture time it took; the digest and the cipher bind exactly that.
WatchFrameReply sealedReply(const QByteArray &capturedAtHeader, qint64 nowMs, qint64 offsetMs,
                            const QByteArray &picture)
{
    WatchFrameReply reply;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    WatchGrant grant;
    grant.frameUri = QUrl(u"https://10.1.2.3:47990/kavnir/watch-frame"_qs);
    grant.clientId = u"client-7"_qs;
    // The credential ends 600 s after the input's own clock, so it is unexpired at that clock
    // whatever time was chosen.
    reply.credential = {grantId, secret(), now.addSecs(600)};
    reply.settings = WatchSettings(WatchCaptureBackend::dxgi, WatchAspectRatioMode::widescreen,
                                   1280, 720, 60, 10s);
    // Signing comes before the associated data, which includes the canonical request made here.
    reply.request = signWatchRequest(grant, reply.settings, false, reply.credential, nowMs, nonce);
    reply.now = now;
    reply.clockOffset = std::chrono::milliseconds(offsetMs);
    // Size, capture backend, grant id and nonce must match the headers below. A capture time that
    // is no number is bound as 0, while its header still carries the original text.
    const QByteArray aad =
        watchAssociatedData(reply.request.canonicalRequest, grantId, nonce,
                            numberOr(capturedAtHeader, 0), 1280, 720, u"dxgi"_qs);
    const QByteArray key =
        hkdfSha256(secret(), QByteArray(build::watchHkdfSalt), grantId.toUtf8(), 32);
    QByteArray tag;
    // The call fills in the tag, so it has to precede the header list that encodes it.
    reply.body = seal(key, aad, picture, tag);
    reply.headers = {{"x-kavnir-watch-version", "1"},
                     {"x-kavnir-watch-grant-id", grantId.toUtf8()},
                     {"x-kavnir-watch-nonce", nonce.toUtf8()},
                     {"x-kavnir-captured-at", capturedAtHeader},
                     {"x-kavnir-watch-width", "1280"},
                     {"x-kavnir-watch-height", "720"},
                     {"x-kavnir-watch-capture", "dxgi"},
                     {"x-kavnir-watch-fit", "contain"},
                     {"x-kavnir-watch-iv", encodeBase64UrlNoPad(iv).toLatin1()},
                     {"x-kavnir-watch-tag", encodeBase64UrlNoPad(tag).toLatin1()},
                     {"x-kavnir-watch-aad-sha256", sha256Hex(aad).toLatin1()}};
    return reply;
}

} // namespace

// Builds a correctly sealed reply around the input's header, clock, offset and picture, so the
// input gets past the cipher to the checks behind it. Replies that are not taken as a frame end
// the run; a frame must be recent and start like a JPEG.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    // The whole input also serves as a conflict body. The result is unused: the call just has to
    // return.
    watchConflictResult(input);
    const QList<QByteArray> parts = input.split('\n');
    if (parts.size() < 4)
        return 0;
    const QByteArray capturedAt = parts.at(0);
    // Clamping to 0..2^53 leaves room for the 600 s and the clock offset to be added without
    // overflow.
    const qint64 nowMs = std::clamp<qint64>(numberOr(parts.at(1), 0), 0, 1LL << 53);
    const qint64 offsetMs =
        std::clamp<qint64>(numberOr(parts.at(2), 0), -offsetLimitMs, offsetLimitMs);
    // The picture is cut from the input and not taken from the split parts, as it may contain line
    // breaks itself. The 3 counts the line breaks before it: lines of 13, 13 and 1 bytes put its
    // start at 30.
    const QByteArray picture =
        input.mid(parts.at(0).size() + parts.at(1).size() + parts.at(2).size() + 3);
    const WatchFetchResult result =
        openWatchFrameReply(sealedReply(capturedAt, nowMs, offsetMs, picture));
    if (result.kind != WatchFrameResultKind::frame)
        return 0;
    // The same fallback of 0 as in sealedReply(), so this is the time that was sealed.
    const long double taken = static_cast<long double>(numberOr(capturedAt, 0));
    // The offset is added to this computer's clock: 1000 with an offset of 500 stands for 1500 on
    // the service's clock, and the capture time is measured against that.
    const long double corrected = static_cast<long double>(nowMs) + offsetMs;
    require(std::fabs(taken - corrected) <= timings().watchCaptureSkew.count(),
            "a frame is taken only when it was captured within the skew of the clock");
    require(result.frame && result.frame->jpeg.startsWith("\xFF\xD8"), "a frame is a JPEG");
    return 0;
}
