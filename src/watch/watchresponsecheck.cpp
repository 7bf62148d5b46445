/*
 * Judges a seat's answer to a frame request and decrypts the picture of a good one.
 * watchStatusResult sorts out the answers other than 200 and hands a 409 body to
 * watchConflictResult. A 200 answer passes checkWatchEnvelope before its body is read and
 * openWatchFrameReply afterwards. That last step compares the echoed headers with the request,
 * rebuilds the associated data, derives the key, decrypts, and then checks picture and capture
 * time, stopping at the first failure. A failed check comes back as a result with a kind, a
 * message and the status.
 */
#include "watch/watchresponsecheck.h"

#include "buildsettings.h"
#include "common/anchoredpattern.h"
#include "common/clock.h"
#include "common/timings.h"
#include "watch/watchcrypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringList>

namespace kavnir {

namespace {

using Kind = WatchFrameResultKind;
// Each cap serves both the declared body length and the decrypted picture: GCM leaves the length
// unchanged, and the tag travels in a header.
constexpr qint64 ordinaryCap = 3 * 1024 * 1024;
constexpr qint64 detailCap = 6 * 1024 * 1024;
constexpr qsizetype smallBodyLimit = 1024;
constexpr int keySize = 32;

WatchFetchResult invalid(const QString &message, int status = 200)
{
    return WatchFetchResult::failure(Kind::invalidResponse, message, status);
}

WatchFetchResult denied(const QString &message, int status = 200)
{
    return WatchFetchResult::failure(Kind::accessDenied, message, status);
}

QByteArray header(const WatchFrameReply &reply, const char *name)
{
    return reply.headers.value(QByteArray(name));
}

// None for missing, non-numeric or overflowing text; surrounding blanks are accepted.
std::optional<qint64> integerHeader(const QByteArray &value)
{
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

bool backendAnswers(const QString &requested, const QString &reported)
{
    if (reported == requested)
        return true;
    // An automatic request may be answered with the backend the seat picked, but a "gdi" answer
    // passes only when "gdi" was requested.
    return requested == u"auto" && (reported == u"dxgi" || reported == u"wgc");
}

// The metadata the seat repeats; the capture time and the backend it used on success.
struct EchoedMetadata
{
    qint64 capturedAtMs = 0;
    QString backend;
};

// Ties the answer to this very request through grant id, nonce and size. The capture time is only
// parsed here; it and the reported backend are returned because they go into the associated data,
// and the time is judged after decryption.
std::optional<EchoedMetadata> checkEchoedMetadata(const WatchFrameReply &reply)
{
    const auto capturedAt = integerHeader(header(reply, "x-kavnir-captured-at"));
    const auto width = integerHeader(header(reply, "x-kavnir-watch-width"));
    const auto height = integerHeader(header(reply, "x-kavnir-watch-height"));
    const QString backend = QString::fromUtf8(header(reply, "x-kavnir-watch-capture"));
    // Width and height are optionals, so a missing or unreadable header differs from the requested
    // number and fails here too.
    if (header(reply, "x-kavnir-watch-version") != "1" ||
        QString::fromUtf8(header(reply, "x-kavnir-watch-grant-id")) != reply.credential.grantId ||
        QString::fromUtf8(header(reply, "x-kavnir-watch-nonce")) != reply.request.nonce ||
        !capturedAt || width != reply.settings.width() || height != reply.settings.height() ||
        !backendAnswers(watchCaptureBackendName(reply.settings.captureBackend()), backend) ||
        header(reply, "x-kavnir-watch-fit") != "contain") {
        return std::nullopt;
    }
    return EchoedMetadata{*capturedAt, backend};
}

bool isJpeg(const QByteArray &bytes)
{
    // Looks only at the start and end markers of a JPEG; the picture is not decoded. Four bytes
    // are the least that hold both markers.
    return bytes.size() >= 4 && bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9");
}

} // namespace

qint64 watchFrameCap(bool detail)
{
    return detail ? detailCap : ordinaryCap;
}

std::chrono::milliseconds watchRetryAfter(const QByteArray &header)
{
    bool ok = false;
    const qint64 seconds = header.trimmed().toLongLong(&ok);
    // "120" becomes 30 s, "0" becomes 1 s, and a missing header or an HTTP date becomes 3 s.
    return std::chrono::seconds(std::clamp<qint64>(ok ? seconds : 3, 1, 30));
}

WatchFetchResult watchConflictResult(const QByteArray &body)
{
    const auto unreadable = [] {
        return invalid(u"좌석 관전 상태 응답을 확인하지 못했습니다."_qs, 409);
    };
    // The size is bounded before decoding, so a long error body is never parsed.
    if (body.isEmpty() || body.size() > smallBodyLimit)
        return unreadable();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    // The decoder reports an error only after the conversion above has run, so this test has to
    // follow it.
    if (utf8.hasError())
        return unreadable();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return unreadable();
    // A JSON array, or an "error" that is not a string, leaves this empty and ends in the
    // unreadable result at the bottom.
    const QString error =
        document.isObject() ? document.object().value(u"error"_qs).toString() : QString();
    if (error == u"streaming_active")
        return denied(u"좌석에 스트리밍 화면이 열려 있어 관전을 시작하지 않았습니다."_qs, 409);
    if (error == u"session_not_running") {
        return WatchFetchResult::failure(Kind::sessionEnded,
                                         u"좌석에서 원격 사용 세션이 실행 중이 아닙니다."_qs, 409);
    }
    if (error == u"replayed_request")
        return denied(u"관전 요청 보안 번호가 이미 사용되어 요청을 중단했습니다."_qs, 409);
    if (error == u"capability_revoked")
        return denied(u"좌석 관전 권한이 폐기되어 요청을 중단했습니다."_qs, 409);
    return unreadable();
}

std::optional<WatchFetchResult> watchStatusResult(int status,
                                                  const std::optional<QByteArray> &smallBody,
                                                  const QByteArray &retryAfterHeader)
{
    // None means "go on with the body"; any other status, including other 2xx codes, yields a
    // result.
    if (status == 200)
        return std::nullopt;
    if (status == 401 || status == 403)
        return denied(u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs, status);
    if (status == 410) {
        return WatchFetchResult::failure(
            Kind::sessionEnded, u"원격 사용 세션 또는 좌석 관전 권한이 종료되었습니다."_qs, status);
    }
    if (status == 429) {
        WatchFetchResult result = WatchFetchResult::failure(
            Kind::rateLimited, u"좌석 보호를 위해 다음 화면 요청을 잠시 늦춥니다."_qs, status);
        // The only status whose result gets a waiting time from the header.
        result.retryAfter = watchRetryAfter(retryAfterHeader);
        return result;
    }
    if (status == 409) {
        // No body here means it could not be read whole within its limits, so the reason for the
        // conflict stays unknown.
        if (!smallBody)
            return invalid(u"좌석 관전 상태 응답이 안전 크기를 초과했습니다."_qs, status);
        return watchConflictResult(*smallBody);
    }
    if (status >= 500) {
        return WatchFetchResult::failure(Kind::serverError,
                                         u"좌석 화면 캡처가 잠시 지연되고 있습니다."_qs, status);
    }
    if (status == 404) {
        return invalid(u"좌석 관전 기능 업데이트가 필요합니다. 기존 스트리밍 다시 열기는 사용할 수 "
                       u"있습니다."_qs,
                       status);
    }
    return invalid(u"좌석이 올바른 화면 응답을 보내지 않았습니다."_qs, status);
}

std::optional<WatchFetchResult>
checkWatchEnvelope(const QByteArray &contentType, std::optional<qint64> declaredLength, bool detail)
{
    // Parameters after ";" and letter case do not matter: "Application/Octet-Stream; x=1" passes.
    if (contentType.split(';').value(0).trimmed().toLower() != "application/octet-stream")
        return invalid(u"좌석 암호화 화면 응답 형식이 올바르지 않습니다."_qs);
    // An undeclared length passes, so whoever reads the body still has to enforce the cap while
    // reading.
    if (declaredLength && *declaredLength > watchFrameCap(detail))
        return invalid(u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs);
    return std::nullopt;
}

std::optional<QByteArray> decodeWatchBase64Url(const QByteArray &text)
{
    QByteArray standard = text.trimmed();
    standard.replace('-', '+').replace('_', '/');
    // Restores the dropped padding: a 16-byte tag arrives as 22 characters and gets "==" to reach
    // 24.
    while (standard.size() % 4 != 0)
        standard.append('=');
    // Without the abort option Qt skips characters outside the alphabet and would return bytes for
    // malformed text.
    const auto decoded =
        QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

QByteArray watchAssociatedData(const QString &canonicalRequest, const QString &grantId,
                               const QString &nonce, qint64 capturedAtMs, int width, int height,
                               const QString &reportedBackend)
{
    // Order, separators and number format must match what the seat sealed byte for byte; any
    // change fails the digest check and the decryption. The backend is the reported one, so an
    // automatic request is bound to "dxgi" or "wgc" when the seat names it.
    const QStringList response{u"KAVNIR-WATCH-RESPONSE/1"_qs,
                               grantId,
                               nonce,
                               QString::number(capturedAtMs),
                               QString::number(width),
                               QString::number(height),
                               reportedBackend,
                               u"contain"_qs,
                               u"image/jpeg"_qs};
    return (canonicalRequest + u'\n' + response.join(u'\n')).toUtf8();
}

WatchFetchResult openWatchFrameReply(const WatchFrameReply &reply)
{
    const auto echoed = checkEchoedMetadata(reply);
    if (!echoed)
        return denied(u"좌석 화면 응답의 보안 메타데이터가 요청과 일치하지 않습니다."_qs);
    static const AnchoredPattern hex64(u"[0-9a-f]{64}"_qs);
    const auto iv = decodeWatchBase64Url(header(reply, "x-kavnir-watch-iv"));
    const auto tag = decodeWatchBase64Url(header(reply, "x-kavnir-watch-tag"));
    const QString digest =
        QString::fromLatin1(header(reply, "x-kavnir-watch-aad-sha256")).trimmed().toLower();
    // A missing header fails here as well, since it cannot yield 12 or 16 bytes or 64 hex digits.
    if (!iv || iv->size() != 12 || !tag || tag->size() != 16 || !hex64.matches(digest))
        return denied(u"좌석 화면 암호화 헤더가 올바르지 않습니다."_qs);

    const QByteArray associatedData = watchAssociatedData(
        reply.request.canonicalRequest, reply.credential.grantId, reply.request.nonce,
        echoed->capturedAtMs, reply.settings.width(), reply.settings.height(), echoed->backend);
    // Compares the digest before any key is derived, which tells differing metadata apart from a
    // failed decryption.
    if (sha256Hex(associatedData) != digest)
        return denied(u"좌석 화면 인증 정보가 변조되었습니다."_qs);

    // The grant id goes into the derivation next to the secret, so the key belongs to this grant.
    const QByteArray key = hkdfSha256(reply.credential.secret, QByteArray(build::watchHkdfSalt),
                                      reply.credential.grantId.toUtf8(), keySize);
    const auto plain = openAes256Gcm(key, *iv, *tag, associatedData, reply.body);
    if (!plain)
        return denied(u"좌석 화면의 암호화 인증에 실패했습니다."_qs);
    // The cap is applied again to the decrypted bytes, with the limit of the frame kind that was
    // asked for.
    if (!isJpeg(*plain) || plain->size() > watchFrameCap(reply.detail))
        return invalid(u"복호화된 좌석 화면이 올바른 JPEG가 아닙니다."_qs);

    // The local clock is shifted by the known offset before the comparison: a local time of
    // 1000000 ms with an offset of 2000 ms is compared as 1002000.
    const qint64 correctedNow = reply.now.toMSecsSinceEpoch() + reply.clockOffset.count();
    if (!isStampWithin(echoed->capturedAtMs, correctedNow, timings().watchCaptureSkew.count()))
        return denied(u"좌석 화면 촬영 시각이 안전 범위를 벗어났습니다."_qs);

    WatchFetchResult result;
    result.kind = WatchFrameResultKind::frame;
    // The frame carries the uncorrected local time; the offset serves only the check above.
    result.frame =
        WatchFrame{*plain, QDateTime::fromMSecsSinceEpoch(echoed->capturedAtMs), reply.now};
    result.httpStatus = 200;
    return result;
}

} // namespace kavnir
