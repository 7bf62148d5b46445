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
    // The command line is split as Windows splits it for a program (blanks separate, double
    // quotes group), still without a shell. With no elevation prompt to pass, the program
    // finds `elevatedStartMark` set to "1" in its environment instead, so a stand-in can
    // tell that it came through here.
    ElevatedStart start(const std::string &program, const std::string &parameters,
                        const std::string &workingFolder) override;
};

inline constexpr char elevatedStartMark[] = "KAVNIR_ELEVATED_START";

} // namespace kavnir::platform
