#pragma once

#include "watch/watchfetchresult.h"
#include "watch/watchgrant.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

class QNetworkReply;

namespace kavnir {

// The owner's source of grants: the member's settings and whether a fresh grant is
// needed; answers asynchronously.
using WatchGrantProvider =
    std::function<QCoro::Task<WatchGrantResult>(WatchSettings settings, bool forceRefresh)>;

// Keeps one viewer's grant in force and owns the exchanges in flight, so that closing
// the viewer cuts them off. Shared by the fetches that run, which keep it alive until
// they finish; once closed it never fetches again.
class WatchFrameClient
{
public:
    WatchFrameClient(WatchGrantProvider provider, QString allowedHost, int allowedPort);
    WatchFrameClient(const WatchFrameClient &) = delete;
    WatchFrameClient &operator=(const WatchFrameClient &) = delete;

    const WatchGrantProvider &provider() const { return m_provider; }
    const QString &allowedHost() const { return m_allowedHost; }
    int allowedPort() const { return m_allowedPort; }
    bool isClosed() const { return m_closed; }

    SharedWatchGrant cachedGrant() const { return m_cachedGrant; }
    void cacheGrant(SharedWatchGrant grant) { m_cachedGrant = std::move(grant); }
    // The next fetch asks the provider again, with the settings of that moment.
    void dropCachedGrant() { m_cachedGrant.reset(); }
    // Closed for good: no cached grant, every exchange in flight aborted.
    void closeFrameClient();

    void addLiveExchange(QNetworkReply *reply) { m_liveExchanges.insert(reply); }
    void removeLiveExchange(QNetworkReply *reply) { m_liveExchanges.remove(reply); }
    qsizetype liveExchangeCount() const { return m_liveExchanges.size(); }

private:
    WatchGrantProvider m_provider;
    QString m_allowedHost;
    int m_allowedPort = 0;
    SharedWatchGrant m_cachedGrant;
    bool m_closed = false;
    QSet<QNetworkReply *> m_liveExchanges;
};

// The grant in force (asking the provider when there is none, it runs out or a refresh
// is forced), or the result to hand back to the viewport unchanged.
using EnsuredWatchGrant = std::variant<SharedWatchGrant, WatchFetchResult>;
QCoro::Task<EnsuredWatchGrant> ensureWatchGrant(std::shared_ptr<WatchFrameClient> client,
                                                WatchSettings settings, bool forceRefresh = false);

} // namespace kavnir
