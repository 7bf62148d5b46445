/*
 * Builds the URL of a watch-frame request together with an HMAC-SHA256 signature over a canonical
 * text of the same values. The build function supplies the corrected time and a random nonce, then
 * hands over to the signing function, which is deterministic for given inputs. The signature is
 * returned beside the URL and is not part of its query.
 */
#include "watch/signedwatchrequest.h"

#include "common/clock.h"
#include "common/randomkeys.h"
#include "watch/watchcrypto.h"

#include <QStringList>
#include <QUrlQuery>

namespace kavnir {

namespace {

// 16 bytes become 22 characters in unpadded base64url.
constexpr int nonceBytes = 16;

QString detailFlag(bool detail)
{
    return detail ? u"1"_qs : u"0"_qs;
}

} // namespace

SignedWatchRequest buildSignedWatchRequest(const WatchGrant &grant, const WatchSettings &settings,
                                           bool detail, const WatchCredential &credential)
{
    // The offset is added to milliseconds, so its count has to be in milliseconds too: a clock at
    // 1,000,000 with an offset of -250 signs 999,750.
    const qint64 requestTime = wallClockMsecsSinceEpoch() + grant.clockOffset.count();
    return signWatchRequest(grant, settings, detail, credential, requestTime,
                            encodeBase64UrlNoPad(secureRandomBytes(nonceBytes)));
}

SignedWatchRequest signWatchRequest(const WatchGrant &grant, const WatchSettings &settings,
                                    bool detail, const WatchCredential &credential,
                                    qint64 requestTimeMs, const QString &nonce)
{
    // Computed once, so that the signed text and the query name the same backend.
    const QString backend = watchCaptureBackendName(settings.captureBackend());
    // Order and spelling are part of the signature: moving, adding or reformatting a line changes
    // the HMAC, and the verifying side must build the same text. The path is a literal and does
    // not follow grant.frameUri, so the two have to agree.
    const QStringList lines{u"KAVNIR-WATCH/1"_qs,
                            u"GET"_qs,
                            u"/kavnir/watch-frame"_qs,
                            credential.grantId,
                            QString::number(requestTimeMs),
                            nonce,
                            QString::number(settings.width()),
                            QString::number(settings.height()),
                            QString::number(settings.jpegQuality()),
                            backend,
                            u"contain"_qs,
                            detailFlag(detail),
                            sha256Hex(grant.clientId.toUtf8())};
    SignedWatchRequest request;
    // Newlines go between the lines only; there is none after the last.
    request.canonicalRequest = lines.join(u'\n');
    request.signature = hmacSha256Hex(credential.secret, request.canonicalRequest.toUtf8());
    request.nonce = nonce;
    request.requestTimeMs = requestTimeMs;

    // These values repeat the signed ones and must change together with them. The client id is
    // signed as a hash but not sent here.
    QUrlQuery query;
    query.addQueryItem(u"grant_id"_qs, credential.grantId);
    query.addQueryItem(u"ts"_qs, QString::number(requestTimeMs));
    query.addQueryItem(u"nonce"_qs, nonce);
    query.addQueryItem(u"width"_qs, QString::number(settings.width()));
    query.addQueryItem(u"height"_qs, QString::number(settings.height()));
    query.addQueryItem(u"quality"_qs, QString::number(settings.jpegQuality()));
    query.addQueryItem(u"capture"_qs, backend);
    query.addQueryItem(u"fit"_qs, u"contain"_qs);
    query.addQueryItem(u"detail"_qs, detailFlag(detail));
    request.uri = grant.frameUri;
    // setQuery replaces any query that frameUri already had.
    request.uri.setQuery(query);
    return request;
}

} // namespace kavnir
