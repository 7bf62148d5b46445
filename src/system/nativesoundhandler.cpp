#include "system/nativesoundhandler.h"

#include "platform/platformservices.h"
#include "platform/soundplayer.h"
#include "system/standinsoundhandler.h"

namespace kavnir {

// The player is only referenced, so it must outlive the handler, which the channel keeps until
// another is set.
NativeSoundHandler::NativeSoundHandler(platform::SoundPlayer &player)
    : m_player(player)
{}

QCoro::Task<void> NativeSoundHandler::handle(QString method, QVariantMap arguments)
{
    if (method == u"play"_qs) {
        const QVariant sound = arguments.value(u"sound"_qs);
        // A missing argument yields an invalid QVariant, which does not convert to a string, so it
        // is refused here as well.
        if (!sound.canConvert<QString>())
            throw SoundChannelError("play on kavnir/audio without a sound");
        if (!m_player.play(sound.toString().toStdString()))
            throw SoundChannelError("the system did not play the sound");
        co_return;
    }
    if (method == u"stop"_qs) {
        if (!m_player.stop())
            throw SoundChannelError("the system did not stop the sound");
        co_return;
    }
    throw SoundChannelError("unknown method on kavnir/audio");
}

void registerSoundHandler()
{
    // The player is looked up only now; one that appears later needs another registration.
    if (platform::SoundPlayer *player = platform::services().soundPlayer)
        SoundChannel::setHandler(std::make_shared<NativeSoundHandler>(*player));
    else
        SoundChannel::setHandler(std::make_shared<StandInSoundHandler>());
}

} // namespace kavnir
