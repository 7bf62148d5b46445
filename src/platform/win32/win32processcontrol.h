#pragma once

#include "platform/processcontrol.h"

namespace kavnir::platform {

// The process list from a Toolhelp snapshot and termination by handle: no helper tool is
// looked up on the search path, so no program planted beside the launcher can stand in
// for one.
class Win32ProcessControl : public ProcessControl
{
public:
    std::optional<std::vector<std::string>>
    runningImages(const std::vector<std::string> &imageNames) override;
    void killImage(const std::string &imageName) override;
    bool start(const std::string &program, const std::vector<std::string> &arguments) override;
};

// One command line from `program` and `arguments` that the C runtime's parser splits back
// into exactly those words.
std::wstring buildCommandLine(const std::wstring &program,
                              const std::vector<std::wstring> &arguments);

} // namespace kavnir::platform
