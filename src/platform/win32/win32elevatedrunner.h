#pragma once

#include "platform/elevatedrunner.h"

namespace kavnir::platform {

// ShellExecuteExW with the "runas" verb: Windows asks the member to allow the elevation.
class Win32ElevatedRunner : public ElevatedRunner
{
public:
    ElevatedRun runAndWait(const std::string &program, const std::string &parameters,
                           const std::string &workingFolder,
                           std::chrono::milliseconds wait) override;
    ElevatedStart start(const std::string &program, const std::string &parameters,
                        const std::string &workingFolder) override;
};

} // namespace kavnir::platform
