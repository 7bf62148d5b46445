/*
 * Turns one request into a decrypted frame or a typed failure. fetchWithWatchGrant obtains a
 * grant, tryWatchCredentials walks its usable keys, and fetchWatchFrame runs one signed GET whose
 * waits follow in order: TLS, headers, then body, each with its own time limit. Only accessDenied
 * leads on to another key or a fresh grant; other results go straight back. While an exchange runs
 * it is registered with the shared WatchFrameClient, so that closing the client can abort it.
 */
#include "watch/watchframefetch.h"

#include "common/clock.h"
#include "common/logcategories.h"
#include "common/signalwait.h"
#include "common/timings.h"
#include "watch/watchgrantrules.h"
#include "watch/watchresponsecheck.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace kavnir {


namespace {

using Kind = WatchFrameResultKind;
using std::chrono::milliseconds;

constexpr qint64 smallBodyLimit = 1024;
// Serves both as the reply's buffer size and as the largest piece taken from it in one read, in
// bytes.
constexpr qint64 readChunk = 64 * 1024;

// Deletion is deferred because a fetch can end while one of the reply's own signals is still being
// delivered. The reply is a child of the manager and goes with it.
struct ManagerDeleter
{
    void operator()(QNetworkAccessManager *manager) const { manager->deleteLater(); }
};

// One HTTPS client for one request: registered with the frame client while it runs,
// aborted and released whatever the outcome.
class SeatExchange
{
public:
    SeatExchange(std::shared_ptr<WatchFrameClient> client)
        : m_client(std::move(client))
        , m_manager(new QNetworkAccessManager)
    {
        // Redirects would carry the signed request somewhere the grant never named.
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    ~SeatExchange()
    {
        // The client's set holds plain pointers, so the reply must leave it before it is deleted.
        // Disconnecting first keeps the abort's finished signal from reaching handlers of a fetch
        // that is already over.
        if (m_reply) {
            m_client->removeLiveExchange(m_reply);
            m_reply->disconnect();
            m_reply->abort();
        }
    }
    SeatExchange(const SeatExchange &) = delete;
    SeatExchange &operator=(const SeatExchange &) = delete;

    QNetworkReply *start(const QNetworkRequest &request)
    {
        m_reply = m_manager->get(request);
        m_client->addLiveExchange(m_reply);
        return m_reply;
    }

private:
    std::shared_ptr<WatchFrameClient> m_client;
    std::unique_ptr<QNetworkAccessManager, ManagerDeleter> m_manager;
    QNetworkReply *m_reply = nullptr;
};

// Failure marks the reply itself cannot tell apart.
struct ExchangeMarks
{
    // Set when the sslErrors handler turns the certificate down, so the failure can be reported as
    // a refusal and not as a lost connection.
    bool certificateRefused = false;
    // Set by the encrypted signal; it ends the connection wait before any header has arrived.
    bool encrypted = false;
};

milliseconds remainingOf(const QDeadlineTimer &deadline)
{
    return milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

// Waits, woken by the reply's progress, until `done` holds or the deadline passes.
template<typename Done>
QCoro::Task<bool> waitOnReply(QNetworkReply *reply, QDeadlineTimer deadline, Done done)
{
    // The condition is tested before the deadline, so work that is already complete counts as
    // success even when the time has just run out. Callers may let `done` read from the reply, so
    // it runs again after each wake-up and must bear repeated calls.
    while (!done()) {
        if (deadline.hasExpired())
            co_return false;
        co_await waitForAnySignal(reply, remainingOf(deadline), &QNetworkReply::metaDataChanged,
                                  &QNetworkReply::readyRead, &QNetworkReply::finished,
                                  &QNetworkReply::encrypted);
    }
    co_return true;
}

WatchFetchResult timedOut()
{
    return WatchFetchResult::failure(Kind::networkError,
                                     u"좌석 화면 응답 시간이 초과되었습니다."_qs);
}

bool isSocketFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

WatchFetchResult transportFailure(const QNetworkReply &reply, const ExchangeMarks &marks)
{
    // The certificate is judged first, because a refused handshake also ends the reply with an
    // error. It gives accessDenied, whereas every later branch gives networkError. An aborted
    // reply reports a cancelled operation, which is not in the socket list, and so gets the
    // general message at the end.
    if (marks.certificateRefused || reply.error() == QNetworkReply::SslHandshakeFailedError) {
        return WatchFetchResult::failure(Kind::accessDenied,
                                         u"좌석 보안 인증서를 확인하지 못했습니다."_qs);
    }
    if (reply.error() == QNetworkReply::TimeoutError)
        return timedOut();
    if (isSocketFailure(reply.error())) {
        return WatchFetchResult::failure(Kind::networkError,
                                         u"좌석 PC에 직접 연결하지 못했습니다."_qs);
    }
    return WatchFetchResult::failure(Kind::networkError,
                                     u"관전 화면을 가져오는 중 통신 오류가 발생했습니다."_qs);
}

QNetworkRequest seatRequest(const SignedWatchRequest &signedRequest, const QString &clientId)
{
    QNetworkRequest request(signedRequest.uri);
    request.setRawHeader("X-Kavnir-Client-Id", clientId.toUtf8());
    request.setRawHeader("X-Kavnir-Watch-Signature", signedRequest.signature.toLatin1());
    request.setRawHeader("accept", "application/octet-stream");
    request.setRawHeader("cache-control", "no-cache, no-store");
    // Named explicitly so the client never inflates a body behind the size checks.
    request.setRawHeader("accept-encoding", "identity");
    request.setMaximumRedirectsAllowed(0);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // With the peer verified, a certificate the platform does not trust raises sslErrors, and the
    // handler in fetchWatchFrame then decides by the pin.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

// The error body, read whole within 1 KiB and its time limit; none otherwise.
QCoro::Task<std::optional<QByteArray>> readSmallBody(QNetworkReply *reply)
{
    QByteArray body;
    QDeadlineTimer deadline(timings().watchSmallBody.count());
    auto reading = waitOnReply(reply, deadline, [reply, &body] {
        // Asks for at most one byte over the limit in total, which is enough to notice an overrun
        // without holding more. With 1000 bytes already read, the next read takes at most 25, and
        // a body of 1025 bytes counts as too large.
        body += reply->read(smallBodyLimit + 1 - body.size());
        return reply->isFinished() || body.size() > smallBodyLimit;
    });
    const bool finished = co_await std::move(reading);
    body += reply->read(smallBodyLimit + 1 - body.size());
    if (!finished || body.size() > smallBodyLimit || reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    co_return body;
}

// When `failure` is set it is the outcome, and `body` may hold a partial picture that must not be
// used.
struct BodyRead
{
    QByteArray body;
    std::optional<WatchFetchResult> failure;
};

QCoro::Task<BodyRead> readFrameBody(QNetworkReply *reply, bool detail, const ExchangeMarks *marks)
{
    BodyRead read;
    const qint64 cap = watchFrameCap(detail);
    QDeadlineTimer deadline(
        (detail ? timings().watchBodyDetail : timings().watchBodyOrdinary).count());
    auto reading = waitOnReply(reply, deadline, [reply, &read, cap] {
        // Draining on each wake-up makes room in the reply's limited buffer, so the transfer can
        // go on. The loop stops once the cap is passed, which leaves at most one chunk beyond it
        // in memory, and does not rely on the length the seat declared.
        while (reply->bytesAvailable() > 0 && read.body.size() <= cap)
            read.body += reply->read(readChunk);
        return reply->isFinished() || read.body.size() > cap;
    });
    const bool done = co_await std::move(reading);
    // Size comes before time and transport: crossing the cap ends the wait early with the reply
    // unfinished, so the error state says nothing useful yet. An empty body is judged last, once
    // the transfer is known to have ended without error.
    if (read.body.size() > cap) {
        read.failure = WatchFetchResult::failure(
            Kind::invalidResponse, u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs, 200);
    } else if (!done) {
        read.failure = timedOut();
    } else if (reply->error() != QNetworkReply::NoError) {
        read.failure = transportFailure(*reply, *marks);
    } else if (read.body.isEmpty()) {
        read.failure = WatchFetchResult::failure(Kind::invalidResponse,
                                                 u"좌석이 빈 화면 데이터를 보냈습니다."_qs, 200);
    }
    co_return read;
}

QHash<QByteArray, QByteArray> lowerCaseHeaders(const QNetworkReply &reply)
{
    QHash<QByteArray, QByteArray> headers;
    // Header names do not depend on case, so they are lowered for plain lookups. If two names
    // differ only in case, the later value replaces the earlier one.
    for (const auto &[name, value] : reply.rawHeaderPairs())
        headers.insert(name.toLower(), value);
    return headers;
}

std::optional<qint64> declaredLength(const QNetworkReply &reply)
{
    // An absent length stays distinct from a declared length of zero.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? std::optional(length.toLongLong()) : std::nullopt;
}

WatchFetchResult withStatus(WatchFetchResult result, int status)
{
    result.httpStatus = status;
    return result;
}

} // namespace

bool checkSeatCertificate(const QSslCertificate &certificate, const QString &host, int port,
                          const WatchGrant &grant, const QString &allowedHost, int allowedPort)
{
    // The host and port are compared before the pin, so a matching certificate does not help a
    // connection to another address. Both host texts are normalized, which makes "[::1]" and "::1"
    // equal.
    if (normalizeWatchHost(host) != normalizeWatchHost(allowedHost) || port != allowedPort)
        return false;
    // Without a pin there is nothing to compare with, so the answer is a refusal. The digest is
    // lower-case hexadecimal, the same form that watchCertificatePinHex returns.
    const QString pin = watchCertificatePinHex(grant);
    if (pin.isEmpty() || certificate.isNull())
        return false;
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex()) == pin;
}

QCoro::Task<WatchFetchResult> fetchWatchFrame(std::shared_ptr<WatchFrameClient> client,
                                              SharedWatchGrant grant, WatchCredential credential,
                                              WatchFetchRequest request)
{
    if (client->isClosed())
        co_return WatchFetchResult::failure(Kind::networkError, u"관전 화면이 닫혔습니다."_qs);
    const bool detail = request.detail;
    // The settings come from the grant and not from `request.settings`, which served only to
    // obtain the grant.
    const WatchSettings settings = detail ? grant->detailSettings : grant->normalSettings;
    const SignedWatchRequest signedRequest =
        buildSignedWatchRequest(*grant, settings, detail, credential);

    // Lives in the coroutine's frame, so every return below releases the reply and takes it out of
    // the client's set.
    SeatExchange exchange(client);
    auto marks = std::make_shared<ExchangeMarks>();
    QNetworkReply *reply = exchange.start(seatRequest(signedRequest, grant->clientId));
    // Bounds what Qt holds for an unread body, so the size cap in readFrameBody limits memory as
    // the data arrives.
    reply->setReadBufferSize(readChunk);
    const QString host = signedRequest.uri.host();
    const int port = signedRequest.uri.port(443);
    // The marks are shared with the handlers, so they stay valid for as long as the connections
    // do.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [marks] { marks->encrypted = true; });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [reply, marks, grant, host, port, client](const QList<QSslError> &) {
                         if (checkSeatCertificate(reply->sslConfiguration().peerCertificate(), host,
                                                  port, *grant, client->allowedHost(),
                                                  client->allowedPort())) {
                             // Called inside the signal handler, since the handshake fails once
                             // the handler returns without it.
                             reply->ignoreSslErrors();
                         } else {
                             marks->certificateRefused = true;
                         }
                     });

    const QDeadlineTimer connectDeadline(timings().watchConnect.count());
    // A reply that finishes early also ends this wait. A refused connection therefore counts as
    // connected here, passes the header wait at once and is sorted out by transportFailure, as it
    // carries no status.
    auto connecting = waitOnReply(
        reply, connectDeadline, [reply, marks] { return marks->encrypted || reply->isFinished(); });
    const bool connected = co_await std::move(connecting);
    if (!connected)
        co_return timedOut();
    // Starts only now, so a slow handshake does not use up the time allowed for the headers.
    const QDeadlineTimer headersDeadline(
        (detail ? timings().watchHeadersDetail : timings().watchHeadersOrdinary).count());
    const auto hasHeaders = [reply] {
        return reply->isFinished() ||
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    };
    auto awaitingHeaders = waitOnReply(reply, headersDeadline, hasHeaders);
    if (!co_await std::move(awaitingHeaders))
        co_return timedOut();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        co_return transportFailure(*reply, *marks);

    const int status = statusAttribute.toInt();
    if (status != 200) {
        const std::optional<QByteArray> smallBody = co_await readSmallBody(reply);
        co_return *watchStatusResult(status, smallBody, reply->rawHeader("retry-after"));
    }
    // The type and declared length are checked before the body is read, so an unfit reply costs no
    // further transfer.
    if (auto refused =
            checkWatchEnvelope(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                               declaredLength(*reply), detail)) {
        co_return withStatus(*refused, status);
    }
    const BodyRead read = co_await readFrameBody(reply, detail, marks.get());
    if (read.failure)
        co_return withStatus(*read.failure, status);
    co_return openWatchFrameReply(WatchFrameReply{signedRequest, credential, settings, detail,
                                                  lowerCaseHeaders(*reply), read.body,
                                                  grant->clockOffset, wallClockNow()});
}

QCoro::Task<WatchFetchResult> tryWatchCredentials(std::shared_ptr<WatchFrameClient> client,
                                                  SharedWatchGrant grant, WatchFetchRequest request)
{
    std::optional<WatchFetchResult> lastDenial;
    // The list is taken once, with the keys usable at this moment. If it is empty no request is
    // sent, and the result is the expired-token refusal at the end.
    const QList<WatchCredential> credentials = watchCredentialList(*grant, wallClockNow());
    for (const WatchCredential &credential : credentials) {
        WatchFetchResult result = co_await fetchWatchFrame(client, grant, credential, request);
        // Only a refusal can depend on the key. A network error or a rate limit would meet the
        // next key as well, so it is returned at once, like a frame.
        if (result.kind != Kind::accessDenied)
            co_return result;
        lastDenial = std::move(result);
    }
    if (lastDenial)
        co_return *lastDenial;
    co_return WatchFetchResult::failure(Kind::accessDenied, u"관전 보안 토큰이 만료되었습니다."_qs);
}

QCoro::Task<WatchFetchResult> fetchWithWatchGrant(std::shared_ptr<WatchFrameClient> client,
                                                  WatchFetchRequest request)
{
    const EnsuredWatchGrant ensured = co_await ensureWatchGrant(client, request.settings);
    if (const auto *result = std::get_if<WatchFetchResult>(&ensured))
        co_return *result;
    const SharedWatchGrant grant = std::get<SharedWatchGrant>(ensured);
    WatchFetchResult result = co_await tryWatchCredentials(client, grant, request);
    if (result.kind != Kind::accessDenied)
        co_return result;

    const QDateTime now = wallClockNow();
    // While the delivery deadline lies ahead, a refusal may just mean that the seat does not have
    // the grant yet, so it becomes a pending state with a retry delay. This test comes before the
    // expiry test and wins when both hold.
    if (isWatchGrantBeingDelivered(*grant, now)) {
        WatchFetchResult pending = WatchFetchResult::failure(
            Kind::accessPending, u"관전 권한을 좌석에 전달 중입니다."_qs, result.httpStatus);
        pending.retryAfter = timings().watchDeliveryRetry;
        co_return pending;
    }
    // A refusal of a grant still in force stands; asking for a new one is kept for grants that
    // have run out.
    if (!hasWatchGrantExpired(*grant, now))
        co_return result;
    qCDebug(lcWatch) << "grant expired at the seat; asking for a fresh one";
    const EnsuredWatchGrant refreshed = co_await ensureWatchGrant(client, request.settings, true);
    if (const auto *failure = std::get_if<WatchFetchResult>(&refreshed))
        co_return *failure;
    const SharedWatchGrant fresh = std::get<SharedWatchGrant>(refreshed);
    // The second round is final, so a refusal here goes back to the caller and cannot start a loop
    // of refreshes.
    co_return co_await tryWatchCredentials(client, fresh, request);
}

} // namespace kavnir
