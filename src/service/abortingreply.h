#pragma once

#include <QNetworkReply>

#include <memory>

namespace kavnir {

// A reply owned by one flow: a flow that ends before the reply does, or is overtaken,
// aborts the request rather than leave it running, and the reply goes with the event loop.
struct AbortingReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->abort();
        reply->deleteLater();
    }
};

using AbortingReplyPointer = std::unique_ptr<QNetworkReply, AbortingReplyDeleter>;

} // namespace kavnir
