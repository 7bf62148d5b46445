#pragma once

#include "platform/shellopener.h"

namespace kavnir::platform {

// The desktop's own opener stands in for the Windows shell; the file browser's turn is
// taken by GIO's opener. Both are started without a shell and not waited for.
class PosixShellOpener : public ShellOpener
{
public:
    bool openExternally(const std::string &address) override;
    bool openWithFileBrowser(const std::string &address) override;
};

} // namespace kavnir::platform
