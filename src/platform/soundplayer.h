#pragma once

#include <string>

namespace kavnir::platform {

// The system's own way of playing the launcher's alert sounds.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the named alert sound ("111" or "e444") without waiting for it to end,
    // cutting off whatever was playing. False for another name, a missing sound file, or
    // when the system refuses.
    virtual bool play(const std::string &sound) = 0;
    // Stops what is playing; true also when nothing was.
    virtual bool stop() = 0;
};

} // namespace kavnir::platform
