#pragma once

#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace kavnir {

// The native side reported an error, or no native side is there to answer.
class SoundChannelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The host application's native sound handler. A handler reports its own failures by
// throwing SoundChannelError.
class SoundChannelHandler
{
public:
    virtual ~SoundChannelHandler() = default;
    virtual QCoro::Task<void> handle(QString method, QVariantMap arguments) = 0;
};

// The method channel "kavnir/audio" between the launcher and the host's sound handler.
class SoundChannel
{
public:
    static constexpr char16_t name[] = u"kavnir/audio";

    // Registers the process-wide handler; nullptr unregisters it.
    static void setHandler(std::shared_ptr<SoundChannelHandler> handler);

    // Throws SoundChannelError when no handler is registered or the handler reports one.
    static QCoro::Task<void> invokeMethod(QString method, QVariantMap arguments = {});
};

} // namespace kavnir
