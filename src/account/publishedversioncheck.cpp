/*
 * Lets overlapping callers share one fetch by keeping its pending result in a state block that
 * copies of the object point to.
 */
#include "account/publishedversioncheck.h"

#include "account/versioncheck.h"
#include "common/sharedresult.h"

namespace kavnir {

using PendingCheck = SharedResult<std::optional<VersionInfo>>;

struct PublishedVersionCheck::State
{
    PublishedVersionCheck::Fetch fetch;
    std::optional<PendingCheck> pending;
};

namespace {

QCoro::Task<std::optional<VersionInfo>> fetchOnServiceHost()
{
    co_return co_await fetchVersionInfo();
}

} // namespace

PublishedVersionCheck::PublishedVersionCheck(Fetch fetch)
    : m_state(std::make_shared<State>())
{
    m_state->fetch = fetch ? std::move(fetch) : Fetch(&fetchOnServiceHost);
}

bool PublishedVersionCheck::isInFlight() const
{
    return m_state->pending && !m_state->pending->isFinished();
}

QCoro::Task<std::optional<VersionInfo>> PublishedVersionCheck::checkPublishedVersion() const
{
    // Also taken on the first call, when nothing is pending yet; a finished result is replaced
    // here, so `pending` is set by the time it is read below.
    if (!isInFlight()) {
        QCoro::Task<std::optional<VersionInfo>> fetching = m_state->fetch();
        m_state->pending = PendingCheck::start(std::move(fetching));
    }
    return m_state->pending->result();
}

} // namespace kavnir
