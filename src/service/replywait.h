#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

class QNetworkReply;

namespace kavnir {

// Waits until the reply has finished or the limit has passed, whichever is first, and
// tells whether it finished. A reply that finishes just as the limit passes never
// reaches the wait once it has ended, which QCoro's own timed wait does not promise.
QCoro::Task<bool> waitForReplyFinished(QNetworkReply *reply, std::chrono::milliseconds limit);

} // namespace kavnir
