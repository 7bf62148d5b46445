#pragma once

#include "platform/soundplayer.h"

namespace kavnir::platform {

// Plays "<name>.wav" from the sounds folder with the system's PlaySound.
class Win32SoundPlayer : public SoundPlayer
{
public:
    // Empty: the "sounds" folder beside the running executable.
    explicit Win32SoundPlayer(std::string soundsFolder = {});

    bool play(const std::string &sound) override;
    bool stop() override;

private:
    std::string m_soundsFolder;
};

} // namespace kavnir::platform
