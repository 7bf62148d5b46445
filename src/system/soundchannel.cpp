#include "system/soundchannel.h"

namespace kavnir {

namespace {
std::shared_ptr<SoundChannelHandler> &registeredHandler()
{
    static std::shared_ptr<SoundChannelHandler> handler;
    return handler;
}
} // namespace

void SoundChannel::setHandler(std::shared_ptr<SoundChannelHandler> handler)
{
    registeredHandler() = std::move(handler);
}

QCoro::Task<void> SoundChannel::invokeMethod(QString method, QVariantMap arguments)
{
    // Held for the whole call, so unregistering meanwhile cannot free a running handler.
    const std::shared_ptr<SoundChannelHandler> handler = registeredHandler();
    if (!handler)
        throw SoundChannelError("no handler registered for kavnir/audio");
    co_await handler->handle(std::move(method), std::move(arguments));
}

} // namespace kavnir
