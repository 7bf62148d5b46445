#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavnir::platform {

// Programs by their image name (the executable's file name, e.g. "AnyDesk.exe"), and
// programs started that the launcher does not wait for. Paths and names are UTF-8.
class ProcessControl
{
public:
    virtual ~ProcessControl() = default;
    // Those of `imageNames` (compared without regard to case) that at least one running
    // process has, in the order given; nothing when the process list cannot be read.
    virtual std::optional<std::vector<std::string>>
    runningImages(const std::vector<std::string> &imageNames) = 0;
    // Ends every process with the image `imageName`, and the processes they started.
    // Processes that cannot be ended are left; the caller looks again.
    virtual void killImage(const std::string &imageName) = 0;
    // Starts `program` (a full path) with each of `arguments` as one argument, and returns
    // once it runs; no shell reads the arguments. False when it did not start.
    virtual bool start(const std::string &program, const std::vector<std::string> &arguments) = 0;
};

} // namespace kavnir::platform
