/*
 * Checks the client's half of the watch protocol without a network or a window: signing a request,
 * opening the sealed reply and turning HTTP statuses, bodies and headers into results. goodReply()
 * signs a request and seals a tiny picture for it with OpenSSL directly, playing the seat's part.
 * Tests then change one thing in that reply and expect the message belonging to it, because many
 * failures share one result kind and differ only in their text. The grant id, nonce and secret
 * feed the signature, the key and the authenticated data alike, so both sides must use the same
 * constants.
 */
#include "buildsettings.h"
#include "common/randomkeys.h"
#include "common/timings.h"
#include "testenvironment.h"
#include "watch/signedwatchrequest.h"
#include "watch/watchcrypto.h"
#include "watch/watchresponsecheck.h"

#include <QTest>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <limits>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// Goes into the query, the canonical request, the reply headers and the key derivation, so it must
// be the same in all of them.
const QString grantId = u"g-123"_qs;
// The bytes 0 to 15 in unpadded base64url, which makes 22 characters.
const QString nonce = u"AAECAwQFBgcICQoLDA0ODw"_qs;
// A fixed time in milliseconds. The expected canonical text, signature and URI hold only for this
// value.
constexpr qint64 requestTime = 1700000000123;

// Counts from 0 to 31, so a byte that is dropped or moved changes the signature and the key. A
// secret of one repeated byte could hide a change of order.
QByteArray countingSecret()
{
    QByteArray secret(32, '\0');
    for (int i = 0; i < 32; ++i)
        secret[i] = char(i);
    return secret;
}

// The client id enters the canonical request only as its SHA-256, in the last line. The clock
// offset keeps its default here, and tests that need one set it themselves.
WatchGrant vectorGrant()
{
    WatchGrant grant;
    grant.frameUri = QUrl(u"https://10.1.2.3:47990/kavnir/watch-frame"_qs);
    grant.clientId = u"client-7"_qs;
    return grant;
}

// The 10 s interval is part of the settings but appears in neither the canonical request nor the
// URI, because it only paces the polls.
const WatchSettings detailSettings{
    WatchCaptureBackend::dxgi, WatchAspectRatioMode::widescreen, 1280, 720, 60, 10s};

// Encrypts with AES-256-GCM as the seat does. Expects a 32-byte key and a 12-byte iv, which is the
// cipher's default length and so is not set. Returns the ciphertext and writes the 16-byte tag to
// `tag`.
QByteArray seal(const QByteArray &key, const QByteArray &iv, const QByteArray &aad,
                const QByteArray &plain, QByteArray *tag)
{
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    // GCM adds no padding, so the ciphertext is as long as the plain data and the tag is kept
    // apart.
    QByteArray out(plain.size(), '\0');
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    // A null output tells OpenSSL that these bytes are only authenticated. They must go in before
    // the plain data.
    EVP_EncryptUpdate(context, nullptr, &written,
                      reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()));
    // Overwrites `written` with the ciphertext length, which the final call uses as its offset.
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()),
                      int(plain.size()));
    // Adds no bytes in GCM but completes the tag, which can be read only after this call.
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(out.data()) + written, &written);
    tag->resize(16);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, 16, tag->data());
    EVP_CIPHER_CTX_free(context);
    return out;
}

// Headers are held as bytes, so the encoded text is turned back into a QByteArray. Base64url is
// plain ASCII and loses nothing in Latin-1.
QByteArray b64url(const QByteArray &bytes)
{
    return encodeBase64UrlNoPad(bytes).toLatin1();
}

// Twelve bytes with the JPEG start marker ff d8 and the end marker ff d9. There is no picture
// between them, so the reply check looks at the form and does not decode.
const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946ffd9");

// A reply exactly as a seat would send it for an auto request, which the seat served
// with DXGI; `capturedAt` is the seat's clock.
WatchFrameReply goodReply(qint64 capturedAt, const QDateTime &now)
{
    WatchFrameReply reply;
    reply.credential = {grantId, countingSecret(), now.addSecs(600)};
    // The request asks for automatic capture while the headers below name dxgi, so the reply check
    // has to accept a concrete backend as the answer to auto.
    reply.settings = detailSettings.withCaptureBackend(WatchCaptureBackend::automatic);
    reply.detail = false;
    // The signed request comes first, because its canonical text is part of the data that the
    // reply authenticates.
    reply.request = signWatchRequest(vectorGrant(), reply.settings, false, reply.credential,
                                     now.toMSecsSinceEpoch(), nonce);
    reply.now = now;
    // Ties the picture to this request, capture time, size and backend. A reply made for another
    // request therefore fails even under the same key.
    const QByteArray aad = watchAssociatedData(reply.request.canonicalRequest, grantId, nonce,
                                               capturedAt, 1280, 720, u"dxgi"_qs);
    // The grant id is the HKDF info, so each grant gets a key of its own from the secret. 32 bytes
    // is the key length of AES-256.
    const QByteArray key =
        hkdfSha256(countingSecret(), QByteArray(build::watchHkdfSalt), grantId.toUtf8(), 32);
    const QByteArray iv = QByteArray::fromHex("0102030405060708090a0b0c");
    QByteArray tag;
    // Fills `tag`, so it must run before the headers are put together.
    reply.body = seal(key, iv, aad, jpeg, &tag);
    // These repeat the values that went into the authenticated data. A test that alters one header
    // afterwards leaves the seal as it was.
    reply.headers = {{"x-kavnir-watch-version", "1"},
                     {"x-kavnir-watch-grant-id", grantId.toUtf8()},
                     {"x-kavnir-watch-nonce", nonce.toUtf8()},
                     {"x-kavnir-captured-at", QByteArray::number(capturedAt)},
                     {"x-kavnir-watch-width", "1280"},
                     {"x-kavnir-watch-height", "720"},
                     {"x-kavnir-watch-capture", "dxgi"},
                     {"x-kavnir-watch-fit", "contain"},
                     {"x-kavnir-watch-iv", b64url(iv)},
                     {"x-kavnir-watch-tag", b64url(tag)},
                     {"x-kavnir-watch-aad-sha256", sha256Hex(aad).toLatin1()}};
    return reply;
}

} // namespace

class TestWatchRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void canonicalRequestAndSignatureMatchAKnownVector()
    {
        // The expiry is left empty, as the vector does not depend on it.
        const WatchCredential credential{grantId, countingSecret(), {}};
        const SignedWatchRequest request =
            signWatchRequest(vectorGrant(), detailSettings, true, credential, requestTime, nonce);
        // One value per line in a fixed order and no newline at the end. The 1 before the last
        // line stands for the detail flag, which is true here.
        const QString expected =
            u"KAVNIR-WATCH/1\nGET\n/kavnir/watch-frame\ng-123\n1700000000123\n"
            u"AAECAwQFBgcICQoLDA0ODw\n1280\n720\n60\ndxgi\ncontain\n1\n"
            u"d2a753150e076f9b1b6400118d79d5f41c2617bba6df1064d4c41991fb92d7a9"_qs;
        QCOMPARE(request.canonicalRequest, expected);
        QCOMPARE(request.signature,
                 u"48dd36acc8229f53cb66af2260b8edc3cab875a9a3203ff660470c75ef7a4e2e"_qs);
        // The query carries the same values as the canonical request, but neither the signature
        // nor the hash of the client id.
        QCOMPARE(request.uri.toString(QUrl::FullyEncoded),
                 u"https://10.1.2.3:47990/kavnir/watch-frame?grant_id=g-123&ts=1700000000123"
                 u"&nonce=AAECAwQFBgcICQoLDA0ODw&width=1280&height=720&quality=60"
                 u"&capture=dxgi&fit=contain&detail=1"_qs);
    }

    void aFreshRequestHasANewNonceAndTheCorrectedTime()
    {
        WatchGrant grant = vectorGrant();
        grant.clockOffset = 5000ms;
        const WatchCredential credential{grantId, countingSecret(), {}};
        // Read before the request is built, so it is a lower bound: the local clock plus the
        // grant's 5000 ms.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() + 5000;
        const SignedWatchRequest a =
            buildSignedWatchRequest(grant, detailSettings, false, credential);
        const SignedWatchRequest b =
            buildSignedWatchRequest(grant, detailSettings, false, credential);
        // 22 characters is what 16 bytes come to without padding. Two requests with equal settings
        // must still differ in their nonce.
        QCOMPARE(a.nonce.size(), 22);
        QVERIFY(a.nonce != b.nonce);
        // The 2000 ms leave room for a slow run. With a local clock of 1000, a time from 6000 to
        // 8000 passes, while an uncorrected 1000 fails.
        QVERIFY(a.requestTimeMs >= before && a.requestTimeMs <= before + 2000);
        QVERIFY(a.canonicalRequest.endsWith(sha256Hex("client-7")));
        // The detail flag is false this time and takes a line of its own as 0.
        QVERIFY(a.canonicalRequest.contains(u"\n0\n"_qs));
    }

    void base64UrlHasNoPadding()
    {
        // Each character holds 6 bits: 128 bits need 22 characters and 256 bits need 43, where
        // padding would make them 24 and 44.
        QCOMPARE(encodeBase64UrlNoPad(QByteArray(16, '\xfb')).size(), 22);
        QCOMPARE(encodeBase64UrlNoPad(QByteArray(32, '\xff')).size(), 43);
        QVERIFY(!encodeBase64UrlNoPad(QByteArray(32, '\xff')).contains(u'='));
        // The first six bits of 0xfb are 62, which is a plus sign in the ordinary alphabet, so
        // this input would show a wrong alphabet.
        QVERIFY(!encodeBase64UrlNoPad(QByteArray(16, '\xfb')).contains(u'+'));
        // Blanks around the text are dropped before decoding.
        QCOMPARE(decodeWatchBase64Url(" AAECAwQFBgcICQoLDA0ODw "),
                 std::optional(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")));
        // A character outside the alphabet makes the whole text invalid. Skipping it, as a lenient
        // decoder does, would accept altered headers.
        QVERIFY(!decodeWatchBase64Url("not*base64"));
    }

    void hkdfMatchesTheRfcVector()
    {
        // RFC 5869, test case 1.
        const QByteArray okm =
            hkdfSha256(QByteArray(22, '\x0b'), QByteArray::fromHex("000102030405060708090a0b0c"),
                       QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9"), 42);
        // The 42 bytes are more than one SHA-256 block of 32, so the expansion has to run a second
        // round and cut it to 10 bytes.
        QCOMPARE(okm.toHex(), QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d5"
                                         "6ecc4c5bf34007208d5b887185865"));
    }

    // The ground for the failure tests below: only because the unchanged reply opens does a
    // refusal there point to the altered part.
    void aGoodReplyOpensToTheFrame()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const WatchFetchResult result =
            openWatchFrameReply(goodReply(now.toMSecsSinceEpoch(), now));
        QCOMPARE(result.kind, WatchFrameResultKind::frame);
        QVERIFY(result.frame);
        QCOMPARE(result.frame->jpeg, jpeg);
        // The frame's time is the seat's capture stamp, here equal to the local clock because no
        // offset is set.
        QCOMPARE(result.frame->capturedAt.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
        QCOMPARE(result.httpStatus, std::optional(200));
    }

    void eachResponseCheckFailsAlone_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int denied = int(WatchFrameResultKind::accessDenied);
        const QString metadata = u"좌석 화면 응답의 보안 메타데이터가 요청과 일치하지 않습니다."_qs;
        const QString crypto = u"좌석 화면 암호화 헤더가 올바르지 않습니다."_qs;
        QTest::newRow("version") << QByteArray("x-kavnir-watch-version") << QByteArray("2")
                                 << denied << metadata;
        QTest::newRow("grant id") << QByteArray("x-kavnir-watch-grant-id") << QByteArray("g-9")
                                  << denied << metadata;
        QTest::newRow("nonce echo")
            << QByteArray("x-kavnir-watch-nonce") << QByteArray("other") << denied << metadata;
        // A null value makes the test remove the header altogether.
        QTest::newRow("capture time missing")
            << QByteArray("x-kavnir-captured-at") << QByteArray() << denied << metadata;
        QTest::newRow("capture time not a number")
            << QByteArray("x-kavnir-captured-at") << QByteArray("12x") << denied << metadata;
        QTest::newRow("width") << QByteArray("x-kavnir-watch-width") << QByteArray("1279") << denied
                               << metadata;
        // Empty but not null, so the header is sent without a value. It must be refused just like
        // a wrong number.
        QTest::newRow("height") << QByteArray("x-kavnir-watch-height") << QByteArray("") << denied
                                << metadata;
        // The request asked for auto, and dxgi is accepted as its answer, but gdi is not.
        QTest::newRow("gdi for auto")
            << QByteArray("x-kavnir-watch-capture") << QByteArray("gdi") << denied << metadata;
        QTest::newRow("fit") << QByteArray("x-kavnir-watch-fit") << QByteArray("cover") << denied
                             << metadata;
        // The nonce meant here is the cipher's iv, which must be 12 bytes, and not the request
        // nonce of the row above.
        QTest::newRow("16-byte nonce")
            << QByteArray("x-kavnir-watch-iv") << b64url(QByteArray(16, 'n')) << denied << crypto;
        // GCM itself allows shorter tags, but the reply check insists on the full 16 bytes.
        QTest::newRow("12-byte tag")
            << QByteArray("x-kavnir-watch-tag") << b64url(QByteArray(12, 't')) << denied << crypto;
        QTest::newRow("tag not base64url")
            << QByteArray("x-kavnir-watch-tag") << QByteArray("***") << denied << crypto;
        QTest::newRow("digest too short")
            << QByteArray("x-kavnir-watch-aad-sha256") << QByteArray(63, 'a') << denied << crypto;
        // Well formed with its 64 hex digits, so the refusal comes from comparing it with the
        // digest of the expected data and has its own message.
        QTest::newRow("digest of other data")
            << QByteArray("x-kavnir-watch-aad-sha256") << QByteArray(64, 'a') << denied
            << u"좌석 화면 인증 정보가 변조되었습니다."_qs;
        // The length is right and the digest header still matches, so only the decryption can find
        // the fault.
        QTest::newRow("tag that does not verify")
            << QByteArray("x-kavnir-watch-tag") << b64url(QByteArray(16, 't')) << denied
            << u"좌석 화면의 암호화 인증에 실패했습니다."_qs;
    }
    void eachResponseCheckFailsAlone()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        WatchFrameReply reply = goodReply(now.toMSecsSinceEpoch(), now);
        // isNull() separates the two cases: a null value removes the header, while an empty one is
        // inserted as it is.
        if (value.isNull())
            reply.headers.remove(header);
        else
            reply.headers.insert(header, value);
        const WatchFetchResult result = openWatchFrameReply(reply);
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.message, message);
        // A refused reply must not hand out a picture along with the error.
        QVERIFY(!result.frame);
    }

    void anUpperCaseDigestIsAccepted()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        WatchFrameReply reply = goodReply(now.toMSecsSinceEpoch(), now);
        // Only the letters a to f change. The digest is compared by value, whatever case the seat
        // writes it in.
        reply.headers["x-kavnir-watch-aad-sha256"] =
            reply.headers["x-kavnir-watch-aad-sha256"].toUpper();
        QCOMPARE(openWatchFrameReply(reply).kind, WatchFrameResultKind::frame);
    }

    void aPictureThatIsNoJpegIsRefused()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        WatchFrameReply reply = goodReply(now.toMSecsSinceEpoch(), now);
        // Flipping a ciphertext byte would fail the tag; a key of another seat label would
        // too. So the seat's picture itself is changed and sealed again.
        const QByteArray aad = watchAssociatedData(reply.request.canonicalRequest, grantId, nonce,
                                                   now.toMSecsSinceEpoch(), 1280, 720, u"dxgi"_qs);
        // Key, iv and authenticated data are the same as in goodReply(), so the digest header
        // still fits and only the tag has to be replaced.
        const QByteArray key =
            hkdfSha256(countingSecret(), QByteArray(build::watchHkdfSalt), grantId.toUtf8(), 32);
        QByteArray tag;
        // Begins with the JPEG start marker, so looking at the first two bytes alone would let it
        // through.
        reply.body = seal(key, QByteArray::fromHex("0102030405060708090a0b0c"), aad,
                          QByteArray("\xff\xd8 not a picture"), &tag);
        reply.headers["x-kavnir-watch-tag"] = b64url(tag);
        const WatchFetchResult result = openWatchFrameReply(reply);
        // Not accessDenied as for a failed tag: the seat is authentic here, and only its content
        // is wrong.
        QCOMPARE(result.kind, WatchFrameResultKind::invalidResponse);
        QCOMPARE(result.message, u"복호화된 좌석 화면이 올바른 JPEG가 아닙니다."_qs);
    }

    // The limit itself is still accepted in both directions, and one millisecond more is refused.
    void captureTimeWithin45sOfTheCorrectedClock_data()
    {
        QTest::addColumn<qint64>("skewMs");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("45000 ahead") << qint64(45000) << true;
        QTest::newRow("45000 behind") << qint64(-45000) << true;
        QTest::newRow("45001 ahead") << qint64(45001) << false;
        QTest::newRow("45001 behind") << qint64(-45001) << false;
    }
    void captureTimeWithin45sOfTheCorrectedClock()
    {
        QFETCH(qint64, skewMs);
        QFETCH(bool, accepted);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The seat's clock runs 10 s ahead; the grant's offset corrects for it.
        WatchFrameReply reply = goodReply(now.toMSecsSinceEpoch() + 10000 + skewMs, now);
        // For 45000 ahead the stamp is 55000 past the local time, and taking off the 10000 leaves
        // 45000, which passes. Without the correction that row would be refused, and 45001 behind,
        // only 35001 away, would be accepted.
        reply.clockOffset = 10000ms;
        const WatchFetchResult result = openWatchFrameReply(reply);
        QCOMPARE(result.kind == WatchFrameResultKind::frame, accepted);
        if (!accepted)
            QCOMPARE(result.message, u"좌석 화면 촬영 시각이 안전 범위를 벗어났습니다."_qs);
    }

    // The seat's stamp may be any 64-bit number: it is refused, and the freshness check
    // does no arithmetic that could run over.
    void captureTimesAtTheEndsOf64Bits_data()
    {
        QTest::addColumn<qint64>("capturedAt");
        QTest::newRow("-2^63") << std::numeric_limits<qint64>::min();
        QTest::newRow("2^63 - 1") << std::numeric_limits<qint64>::max();
    }
    void captureTimesAtTheEndsOf64Bits()
    {
        QFETCH(qint64, capturedAt);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The offsets are 30 days back, none and 30 days ahead. Both signs are needed: taking a
        // positive offset from the lowest number, or a negative one from the highest, would run
        // past 64 bits.
        for (const auto offset : {-2'592'000'000ms, 0ms, 2'592'000'000ms}) {
            // The reply is sealed with the extreme stamp itself, so its headers and tag are right
            // and only the time can be the reason for the refusal.
            WatchFrameReply reply = goodReply(capturedAt, now);
            reply.clockOffset = offset;
            const WatchFetchResult result = openWatchFrameReply(reply);
            QCOMPARE(result.kind, WatchFrameResultKind::accessDenied);
            QCOMPARE(result.message, u"좌석 화면 촬영 시각이 안전 범위를 벗어났습니다."_qs);
        }
    }

    void statusesBecomeResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << 401 << int(WatchFrameResultKind::accessDenied)
                             << u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs;
        QTest::newRow("403") << 403 << int(WatchFrameResultKind::accessDenied)
                             << u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs;
        QTest::newRow("410") << 410 << int(WatchFrameResultKind::sessionEnded)
                             << u"원격 사용 세션 또는 좌석 관전 권한이 종료되었습니다."_qs;
        QTest::newRow("429") << 429 << int(WatchFrameResultKind::rateLimited)
                             << u"좌석 보호를 위해 다음 화면 요청을 잠시 늦춥니다."_qs;
        QTest::newRow("503") << 503 << int(WatchFrameResultKind::serverError)
                             << u"좌석 화면 캡처가 잠시 지연되고 있습니다."_qs;
        // Read as a seat that does not know the watch path yet, so the message asks for an update
        // there.
        QTest::newRow("404") << 404 << int(WatchFrameResultKind::invalidResponse)
                             << u"좌석 관전 기능 업데이트가 필요합니다. 기존 스트리밍 다시 열기는 "
                                u"사용할 수 있습니다."_qs;
        // A redirect counts as a wrong answer, with the general message and not the one for 404.
        QTest::newRow("302") << 302 << int(WatchFrameResultKind::invalidResponse)
                             << u"좌석이 올바른 화면 응답을 보내지 않았습니다."_qs;
    }
    void statusesBecomeResults()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const auto result = watchStatusResult(status, QByteArray(), {});
        QVERIFY(result);
        QCOMPARE(int(result->kind), kind);
        QCOMPARE(result->message, message);
        QCOMPARE(result->httpStatus, std::optional(status));
        // A 200 gives no result at all, which tells the caller to go on with the reply instead of
        // stopping.
        QVERIFY(!watchStatusResult(200, QByteArray(), {}));
    }

    // The wait is kept between 1 and 30 seconds: 120 becomes 30 and 0 becomes 1. A header that is
    // missing or is no number gives 3, and blanks around a number are ignored.
    void retryAfterIsClamped_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("seconds");
        QTest::newRow("120") << QByteArray("120") << 30;
        QTest::newRow("0") << QByteArray("0") << 1;
        QTest::newRow("missing") << QByteArray() << 3;
        QTest::newRow("not a number") << QByteArray("soon") << 3;
        QTest::newRow("padded") << QByteArray(" 7 ") << 7;
    }
    void retryAfterIsClamped()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, seconds);
        // The body plays no part for a 429, so none is passed. For a 409 the same nullopt has a
        // meaning of its own.
        const auto result = watchStatusResult(429, std::nullopt, header);
        QCOMPARE(result->retryAfter,
                 std::optional<std::chrono::milliseconds>(std::chrono::seconds(seconds)));
    }

    // A 409 is told apart by the `error` field of its JSON body. Whatever cannot be matched to a
    // known code ends as invalidResponse with one common message.
    void conflictBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int invalid = int(WatchFrameResultKind::invalidResponse);
        const QString unreadable = u"좌석 관전 상태 응답을 확인하지 못했습니다."_qs;
        QTest::newRow("streaming active")
            << QByteArray(R"({"error":"streaming_active"})")
            << int(WatchFrameResultKind::accessDenied)
            << u"좌석에 스트리밍 화면이 열려 있어 관전을 시작하지 않았습니다."_qs;
        QTest::newRow("session not running") << QByteArray(R"({"error":"session_not_running"})")
                                             << int(WatchFrameResultKind::sessionEnded)
                                             << u"좌석에서 원격 사용 세션이 실행 중이 아닙니다."_qs;
        QTest::newRow("replayed") << QByteArray(R"({"error":"replayed_request"})")
                                  << int(WatchFrameResultKind::accessDenied)
                                  << u"관전 요청 보안 번호가 이미 사용되어 요청을 중단했습니다."_qs;
        QTest::newRow("revoked") << QByteArray(R"({"error":"capability_revoked"})")
                                 << int(WatchFrameResultKind::accessDenied)
                                 << u"좌석 관전 권한이 폐기되어 요청을 중단했습니다."_qs;
        QTest::newRow("other error") << QByteArray(R"({"error":"busy"})") << invalid << unreadable;
        // Holds a known code but in an array, so the text must be read as an object and not merely
        // searched.
        QTest::newRow("not an object")
            << QByteArray(R"(["streaming_active"])") << invalid << unreadable;
        QTest::newRow("empty") << QByteArray() << invalid << unreadable;
        // The byte 0xff never occurs in UTF-8. The body is refused as a whole instead of being
        // read with a replacement character.
        QTest::newRow("not UTF-8") << QByteArray("{\"error\":\"\xff\"}") << invalid << unreadable;
        QTest::newRow("too large") << QByteArray(1025, ' ') << invalid << unreadable;
    }
    void conflictBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const auto result = watchStatusResult(409, body, {});
        QCOMPARE(int(result->kind), kind);
        QCOMPARE(result->message, message);
    }

    void aConflictBodyBeyondTheSmallLimitIsOversize()
    {
        // Here nullopt stands for a body that was not kept because it was too long. An empty body
        // is a different case and gets the unreadable message.
        const auto result = watchStatusResult(409, std::nullopt, {});
        QCOMPARE(result->kind, WatchFrameResultKind::invalidResponse);
        QCOMPARE(result->message, u"좌석 관전 상태 응답이 안전 크기를 초과했습니다."_qs);
    }

    void envelopeChecks_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("message");
        const QString oversize = u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs;
        // 3 × 1024 × 1024 = 3145728, the limit for an ordinary frame, which is itself still
        // accepted.
        QTest::newRow("ordinary within")
            << QByteArray("application/octet-stream") << qint64(3145728) << false << QString();
        // The type is compared without regard to case, and what follows the semicolon is left out.
        QTest::newRow("parameters ignored")
            << QByteArray("Application/Octet-Stream; x=1") << qint64(10) << false << QString();
        QTest::newRow("ordinary 3.5 MB")
            << QByteArray("application/octet-stream") << qint64(3500000) << false << oversize;
        // The same length as in the row above, accepted now because a detail frame may be larger.
        QTest::newRow("detail 3.5 MB")
            << QByteArray("application/octet-stream") << qint64(3500000) << true << QString();
        // 6 × 1024 × 1024 = 6291456, so this is one byte over the limit for detail frames.
        QTest::newRow("detail above 6 MiB")
            << QByteArray("application/octet-stream") << qint64(6291457) << true << oversize;
        QTest::newRow("jpeg type") << QByteArray("image/jpeg") << qint64(10) << false
                                   << u"좌석 암호화 화면 응답 형식이 올바르지 않습니다."_qs;
    }
    void envelopeChecks()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(qint64, length);
        QFETCH(bool, detail);
        QFETCH(QString, message);
        const auto refused = checkWatchEnvelope(contentType, length, detail);
        // No result means accepted, which the rows write as an empty message.
        QCOMPARE(refused ? refused->message : QString(), message);
    }
};

// Nothing here draws or needs a display, so a core application is enough.
QTEST_GUILESS_MAIN(TestWatchRequest)
#include "tst_watchrequest.moc"
