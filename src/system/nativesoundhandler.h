#pragma once

#include "system/soundchannel.h"

namespace kavnir {

namespace platform {
class SoundPlayer;
}

// The host's sound handler on a system with a sound player of its own: "play" and "stop"
// of the channel go to the player; a refusal becomes a channel error.
class NativeSoundHandler : public SoundChannelHandler
{
public:
    explicit NativeSoundHandler(platform::SoundPlayer &player);
    QCoro::Task<void> handle(QString method, QVariantMap arguments) override;

private:
    platform::SoundPlayer &m_player;
};

// Registers the native handler where the platform has a sound player, else the stand-in.
void registerSoundHandler();

} // namespace kavnir
