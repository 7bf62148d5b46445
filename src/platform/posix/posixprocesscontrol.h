#pragma once

#include "platform/processcontrol.h"

namespace kavnir::platform {

// The Linux stand-in: the process list from /proc, where a process's image is the file
// name of its executable; ends processes with SIGKILL as the Windows side terminates
// them.
class PosixProcessControl : public ProcessControl
{
public:
    std::optional<std::vector<std::string>>
    runningImages(const std::vector<std::string> &imageNames) override;
    void killImage(const std::string &imageName) override;
    bool start(const std::string &program, const std::vector<std::string> &arguments) override;
};

} // namespace kavnir::platform
