/*
 * Turns each GET into one logged reply. handle asks answer for the whole reply, then write sends
 * it at once or after the configured delay. answer rebuilds the signed text from the query, checks
 * signature and nonce, lets a planned fault replace or bend the result, and seals the picture with
 * a key derived from the grant's secret. Keys, fault, nonces and the request log are shared
 * members, so keys and client id must be set before a request can pass.
 */
#include "standinwatchframe.h"

#include "buildsettings.h"
#include "standinhttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <memory>

namespace kavnir::standin {

namespace {

constexpr qint64 requestSkewMs = 120000;
// One byte above 3 MiB, that is 3145729 bytes.
constexpr qint64 oversizeBytes = 3 * 1024 * 1024 + 1;

// The seat's own HKDF-SHA-256 (RFC 5869), written from the RFC rather than shared with
// the launcher, so that a fault on either side shows up instead of cancelling out.
QByteArray hkdf(const QByteArray &inputKey, const QByteArray &salt, const QByteArray &info)
{
    // The hash call takes the message first and the key second, so the salt is the HMAC key here
    // and the secret is the message.
    const QByteArray prk =
        QMessageAuthenticationCode::hash(inputKey, salt, QCryptographicHash::Sha256);
    // Only the first expand block is computed, hence the single counter byte 1. One SHA-256 block
    // is 32 bytes, exactly an AES-256 key; a longer output would need further chained blocks.
    const QByteArray block =
        QMessageAuthenticationCode::hash(info + char(1), prk, QCryptographicHash::Sha256);
    return block.left(32);
}

struct Sealed
{
    QByteArray ciphertext;
    QByteArray tag;
};

Sealed sealAesGcm(const QByteArray &key, const QByteArray &iv, const QByteArray &aad,
                  const QByteArray &plain)
{
    struct Free
    {
        void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
    };
    std::unique_ptr<EVP_CIPHER_CTX, Free> context(EVP_CIPHER_CTX_new());
    const auto bytes = [](const QByteArray &data) {
        return reinterpret_cast<const unsigned char *>(data.constData());
    };
    Sealed sealed;
    // GCM adds no padding, so the ciphertext is exactly as long as the plaintext and the tag is
    // kept apart.
    sealed.ciphertext.resize(plain.size());
    sealed.tag.resize(16);
    int written = 0;
    int total = 0;
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    // The IV length has to be set after the cipher is chosen and before the IV is loaded, which is
    // why initialisation takes two calls.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, int(iv.size()), nullptr);
    EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(iv));
    // A null output buffer marks this input as associated data: authenticated but not encrypted.
    // It must go in before any plaintext.
    EVP_EncryptUpdate(context.get(), nullptr, &written, bytes(aad), int(aad.size()));
    auto *out = reinterpret_cast<unsigned char *>(sealed.ciphertext.data());
    EVP_EncryptUpdate(context.get(), out, &written, bytes(plain), int(plain.size()));
    total = written;
    EVP_EncryptFinal_ex(context.get(), out + total, &written);
    // The tag exists only once the final call has run.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, 16, sealed.tag.data());
    return sealed;
}

// Unpadded, so a 12-byte IV becomes 16 characters and a 16-byte tag 22 instead of 24.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Fills whole 32-bit words, so count must be a multiple of four: 12 gives three words, while 14
// would leave the last two bytes zero.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          count / int(sizeof(quint32)));
    return bytes;
}

// Returns the first match in any letter case, or an empty array when the header is absent.
QByteArray headerOf(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace

StandinWatchFrame::StandinWatchFrame(QObject *parent)
    : QObject(parent)
    , m_jpeg(QByteArray::fromHex("ffd8ffe000104a46494600ffd9"))
{
    m_server.route(QStringLiteral("/kavnir/watch-frame"), QHttpServerRequest::Method::Get,
                   [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                       handle(request, std::move(responder));
                   });
}

StandinWatchFrame::~StandinWatchFrame() = default;

bool StandinWatchFrame::listen(quint16 port, const QString &certificateFile, const QString &keyFile)
{
    QSslCertificate certificate;
    m_port = listenOverTls(m_server, port, certificateFile, keyFile, &certificate);
    // The fingerprint comes from the certificate handed back by the listen call, so it is known
    // only after this point; likewise frameUri needs the port stored here.
    m_certificateSha1 = certificate.digest(QCryptographicHash::Sha1);
    return m_port != 0;
}

QUrl StandinWatchFrame::frameUri() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/kavnir/watch-frame").arg(m_port));
}

void StandinWatchFrame::addKey(const QString &grantId, const QByteArray &secret)
{
    // Adding a grant id again replaces its secret.
    m_keys.insert(grantId, secret);
}

void StandinWatchFrame::removeKey(const QString &grantId)
{
    // Later requests for this grant fail the signature check and get 403, just like an unknown
    // grant.
    m_keys.remove(grantId);
}

void StandinWatchFrame::setFault(StandinWatchFault fault, int times)
{
    m_fault = fault;
    m_faultTimes = times;
}

StandinWatchFault StandinWatchFrame::takeFault()
{
    if (m_fault == StandinWatchFault::none || m_faultTimes == 0)
        return StandinWatchFault::none;
    const StandinWatchFault fault = m_fault;
    // A negative count is never decremented and so lasts until setFault is called again. With 2,
    // the first call leaves 1, and the second reaches 0 and clears the fault but still returns the
    // copy taken above.
    if (m_faultTimes > 0 && --m_faultTimes == 0)
        m_fault = StandinWatchFault::none;
    return fault;
}

void StandinWatchFrame::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // The answer is worked out on arrival even when its sending is delayed, so the log entry, the
    // nonce and the fault count follow arrival order.
    const Reply reply = answer(request);
    if (m_replyDelay.count() <= 0) {
        write(responder, reply);
        return;
    }
    // The responder can only be moved, so shared ownership keeps it alive inside the timer's
    // lambda. The guarded socket pointer turns null if the client disconnects meanwhile, and the
    // reply is then dropped.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    QTimer::singleShot(m_replyDelay, this, [held, socket, reply] {
        if (socket)
            write(*held, reply);
    });
}

void StandinWatchFrame::write(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

StandinWatchFrame::Reply StandinWatchFrame::answer(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    const auto item = [&query](const char *key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    StandinWatchRequest seen;
    seen.grantId = item("grant_id");
    seen.width = item("width").toInt();
    seen.height = item("height").toInt();
    seen.quality = item("quality").toInt();
    seen.capture = item("capture");
    seen.detail = item("detail") == u"1";

    const QString clientId = QString::fromUtf8(headerOf(request, "x-kavnir-client-id"));
    // The order and spelling of these fields are the signed format. Values enter as received, not
    // as the parsed integers, so a width of "0640" is signed with its leading zero.
    const QStringList canonical{QStringLiteral("KAVNIR-WATCH/1"),
                                QStringLiteral("GET"),
                                QStringLiteral("/kavnir/watch-frame"),
                                seen.grantId,
                                item("ts"),
                                item("nonce"),
                                item("width"),
                                item("height"),
                                item("quality"),
                                seen.capture,
                                item("fit"),
                                item("detail"),
                                sha256Hex(clientId.toUtf8())};
    const QString canonicalRequest = canonical.join(u'\n');
    const auto key = m_keys.constFind(seen.grantId);
    const QByteArray signature = headerOf(request, "x-kavnir-watch-signature");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The key lookup must be tested first, since the later terms dereference it. A timestamp may
    // be up to 120 seconds off either way: 119000 ms passes, 121000 ms fails. The signature is
    // compared as lowercase hex, so uppercase digits do not match.
    seen.signatureValid = key != m_keys.constEnd() && clientId == m_clientId &&
                          item("fit") == u"contain" &&
                          std::abs(item("ts").toLongLong() - now) <= requestSkewMs &&
                          QMessageAuthenticationCode::hash(canonicalRequest.toUtf8(), *key,
                                                           QCryptographicHash::Sha256)
                                  .toHex() == signature;

    // Every return below goes through here, so each request leaves exactly one log entry carrying
    // its final status.
    const auto finish = [this, &seen](int status, QByteArray body,
                                      QList<std::pair<QByteArray, QByteArray>> headers = {},
                                      QByteArray contentType = "application/json") {
        seen.status = status;
        m_requests.append(seen);
        return Reply{status, std::move(headers), std::move(body), std::move(contentType)};
    };
    if (!seen.signatureValid) {
        return finish(403, R"({"error":"bad_signature"})");
    }
    // Checked after the signature, so a badly signed request cannot use up a nonce. Nonces are
    // shared by all grants and kept for the object's lifetime.
    if (m_seenNonces.contains(item("nonce"))) {
        return finish(409, R"({"error":"replayed_request"})");
    }
    m_seenNonces.insert(item("nonce"));

    // Taken only now, so requests refused above do not consume a counted fault. The nonce is
    // already stored, so a retry after a faulty answer needs a new one.
    const StandinWatchFault fault = takeFault();
    switch (fault) {
    case StandinWatchFault::denied:
        return finish(403, R"({"error":"denied"})");
    case StandinWatchFault::sessionEnded:
        return finish(410, R"({"error":"ended"})");
    case StandinWatchFault::retryHint:
        return finish(429, R"({"error":"slow_down"})", {{"Retry-After", m_retryAfter}});
    case StandinWatchFault::serverError:
        return finish(503, R"({"error":"capture_late"})");
    case StandinWatchFault::oversize:
        return finish(200, QByteArray(oversizeBytes, 'x'), {}, "application/octet-stream");
    // The remaining faults, badTag, wrongHeaderEcho and staleCaptureTime, spoil a normal answer
    // further down.
    default:
        break;
    }

    const QString backend = seen.capture == u"auto" ? m_autoBackend : seen.capture;
    // The stale time goes into both the associated data and the header, so the frame still
    // decrypts and only its age is wrong.
    const qint64 capturedAt = fault == StandinWatchFault::staleCaptureTime ? now - 60000 : now;
    const QStringList response{QStringLiteral("KAVNIR-WATCH-RESPONSE/1"),
                               seen.grantId,
                               item("nonce"),
                               QString::number(capturedAt),
                               item("width"),
                               item("height"),
                               backend,
                               QStringLiteral("contain"),
                               QStringLiteral("image/jpeg")};
    // The 13 request fields and 9 response fields are bound to the ciphertext; altering one makes
    // authentication fail.
    const QByteArray aad = (canonicalRequest + u'\n' + response.join(u'\n')).toUtf8();
    const QByteArray iv = randomBytes(12);
    // The key iterator is valid here because a missing grant was refused earlier. Using the grant
    // id as HKDF info gives each grant its own encryption key, separate from the secret that signs
    // requests.
    Sealed sealed = sealAesGcm(hkdf(*key, QByteArray(build::watchHkdfSalt), seen.grantId.toUtf8()),
                               iv, aad, m_jpeg);
    // Flipping one bit keeps the tag 16 bytes long, so only authentication fails.
    if (fault == StandinWatchFault::badTag)
        sealed.tag[0] = char(sealed.tag.at(0) ^ 0x01);
    // The associated data keeps the real nonce; only the header differs.
    const QByteArray nonceEcho = fault == StandinWatchFault::wrongHeaderEcho
                                     ? QByteArray("another-request-nonce")
                                     : item("nonce").toUtf8();
    // The body is ciphertext alone. The associated data is sent only as a digest, so the receiver
    // rebuilds it from its request and these headers.
    return finish(200, sealed.ciphertext,
                  {{"X-Kavnir-Watch-Version", "1"},
                   {"X-Kavnir-Watch-Grant-Id", seen.grantId.toUtf8()},
                   {"X-Kavnir-Watch-Nonce", nonceEcho},
                   {"X-Kavnir-Captured-At", QByteArray::number(capturedAt)},
                   {"X-Kavnir-Watch-Width", item("width").toUtf8()},
                   {"X-Kavnir-Watch-Height", item("height").toUtf8()},
                   {"X-Kavnir-Watch-Capture", backend.toUtf8()},
                   {"X-Kavnir-Watch-Fit", "contain"},
                   {"X-Kavnir-Watch-Iv", base64Url(iv)},
                   {"X-Kavnir-Watch-Tag", base64Url(sealed.tag)},
                   {"X-Kavnir-Watch-Aad-Sha256", sha256Hex(aad).toLatin1()}},
                  "application/octet-stream");
}

} // namespace kavnir::standin
