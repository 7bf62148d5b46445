/*
 * Waits for a network reply under a time limit and reports whether it finished.
 */
#include "service/replywait.h"

#include "common/signalwait.h"

#include <QNetworkReply>
#include <QPointer>

namespace kavnir {

QCoro::Task<bool> waitForReplyFinished(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    const QPointer<QNetworkReply> watched(reply);
    if (!watched->isFinished())
        co_await waitForAnySignal(reply, limit, &QNetworkReply::finished);
    // The guarded pointer is null if the reply was destroyed during the wait, which counts as not
    // finished.
    co_return watched && watched->isFinished();
}

} // namespace kavnir
