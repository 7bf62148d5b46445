#pragma once

#include "platform/elevatedrunner.h"

namespace kavnir::platform {

// Linux has no elevation prompt: the program runs with the launcher's own rights. The
// parameters are split on blanks; nothing is passed through a shell.
class PosixElevatedRunner : public ElevatedRunner
{
public:
    ElevatedRun runAndWait(const std::string &program, const std::string &parameters,
                           const std::string &workingFolder,
                           std::chrono::milliseconds wait) override;
};

} // namespace kavnir::platform
