#pragma once

#include <string>

namespace kavnir::platform {

// Hands an address to the desktop. Neither call goes through a command shell.
class ShellOpener
{
public:
    virtual ~ShellOpener() = default;
    // Asks the system to open `address` in the application registered for it.
    virtual bool openExternally(const std::string &address) = 0;
    // Starts the system's file browser with `address` as its one argument.
    virtual bool openWithFileBrowser(const std::string &address) = 0;
};

} // namespace kavnir::platform
