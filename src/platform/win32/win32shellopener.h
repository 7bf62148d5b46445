#pragma once

#include "platform/shellopener.h"

namespace kavnir::platform {

// ShellExecuteW's "open" verb for the default handler; explorer.exe from the Windows
// folder for the file browser.
class Win32ShellOpener : public ShellOpener
{
public:
    bool openExternally(const std::string &address) override;
    bool openWithFileBrowser(const std::string &address) override;
};

} // namespace kavnir::platform
