/*
 * Decides which grant a frame fetch may use. The cached grant serves until it is missing, expired
 * or near the end of its current key, or a refresh is forced; then the provider is asked under a
 * time limit, its answer is checked against the allowed host and port, merged with whatever is
 * cached by then, and stored. Anything short of a usable grant becomes a WatchFetchResult for the
 * caller to pass on. Closing is final, so it is checked both before and after the wait on the
 * provider.
 */
#include "watch/watchframeclient.h"

#include "common/boundedwait.h"
#include "common/clock.h"
#include "common/timings.h"
#include "watch/watchgrantrules.h"

#include <QNetworkReply>

#include <optional>

namespace kavnir {

namespace {

using Kind = WatchFrameResultKind;

// A provider that never answers cannot hold the viewer beyond its limit.
QCoro::Task<std::optional<WatchGrantResult>> askProvider(WatchGrantProvider provider,
                                                         WatchSettings settings, bool force)
{
    // A missing provider and a throwing one both give a default answer, whose status is
    // networkError with an empty message. An empty optional means that the time limit passed.
    if (!provider)
        co_return WatchGrantResult{};
    try {
        QCoro::Task<WatchGrantResult> call = provider(settings, force);
        auto bounded = awaitWithin(std::move(call), timings().watchGrantProvider);
        co_return co_await std::move(bounded);
    } catch (...) {
        co_return WatchGrantResult{};
    }
}

WatchFetchResult withRetry(WatchFetchResult result, std::optional<std::chrono::milliseconds> delay)
{
    result.retryAfter = delay;
    return result;
}

EnsuredWatchGrant resultOfStatus(const WatchGrantResult &answer)
{
    switch (answer.status) {
    case WatchGrantStatus::ready:
        break;
    case WatchGrantStatus::pending:
        return withRetry(WatchFetchResult::failure(Kind::accessPending, answer.message),
                         answer.retryDelay);
    case WatchGrantStatus::denied:
        return WatchFetchResult::failure(Kind::accessDenied, answer.message);
    case WatchGrantStatus::ended:
        return WatchFetchResult::failure(Kind::sessionEnded, answer.message);
    case WatchGrantStatus::networkError:
        return WatchFetchResult::failure(Kind::networkError, answer.message);
    }
    // The caller handles `ready` before it comes here, so this return covers that case just to
    // give every path a value.
    return WatchFetchResult::failure(Kind::networkError, answer.message);
}

} // namespace

WatchFrameClient::WatchFrameClient(WatchGrantProvider provider, QString allowedHost,
                                   int allowedPort)
    : m_provider(std::move(provider))
    , m_allowedHost(std::move(allowedHost))
    , m_allowedPort(allowedPort)
{}

void WatchFrameClient::closeFrameClient()
{
    // Set before the aborts, since those can resume waiting fetches at once and they must already
    // find the client closed.
    m_closed = true;
    m_cachedGrant.reset();
    // Aborting finishes a reply at once, and its fetch removes it from the set.
    const QSet<QNetworkReply *> live = std::exchange(m_liveExchanges, {});
    for (QNetworkReply *reply : live)
        reply->abort();
}

QCoro::Task<EnsuredWatchGrant> ensureWatchGrant(std::shared_ptr<WatchFrameClient> client,
                                                WatchSettings settings, bool forceRefresh)
{
    const auto closed = [] {
        return WatchFetchResult::failure(Kind::networkError, u"관전 화면이 닫혔습니다."_qs);
    };
    if (client->isClosed())
        co_return closed();
    const SharedWatchGrant cached = client->cachedGrant();
    const QDateTime now = wallClockNow();
    const bool expired = cached && hasWatchGrantExpired(*cached, now);
    // A key that ends soon is renewed without force; a grant past its own expiry makes the
    // provider call a forced one.
    if (!forceRefresh && cached && !expired && !currentCredentialExpiresSoon(*cached, now))
        co_return cached;

    const auto answer = co_await askProvider(client->provider(), settings, forceRefresh || expired);
    if (client->isClosed())
        co_return closed();
    if (!answer) {
        co_return WatchFetchResult::failure(
            Kind::networkError, u"관전 화면을 가져오는 중 통신 오류가 발생했습니다."_qs);
    }
    if (answer->status != WatchGrantStatus::ready)
        co_return resultOfStatus(*answer);
    if (!answer->grant ||
        !isAcceptableWatchGrant(*answer->grant, client->allowedHost(), client->allowedPort())) {
        co_return WatchFetchResult::failure(Kind::invalidResponse,
                                            u"좌석 직접 연결 주소가 안전 범위를 벗어났습니다."_qs);
    }
    SharedWatchGrant accepted = answer->grant;
    // The grant cached now, not the one read before the provider answered.
    if (const SharedWatchGrant current = client->cachedGrant()) {
        // A grant is never changed in place, as running fetches may still hold the old one; the
        // merge makes a new object.
        accepted = std::make_shared<const WatchGrant>(
            mergeWatchGrant(*answer->grant, *current, wallClockNow()));
    }
    client->cacheGrant(accepted);
    co_return accepted;
}

} // namespace kavnir
