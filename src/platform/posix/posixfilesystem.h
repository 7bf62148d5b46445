#pragma once

#include "platform/filesystem.h"

namespace kavnir::platform {

class PosixFileSystem : public FileSystem
{
public:
    ReplaceOutcome replaceFileAtomically(const std::string &from, const std::string &to) override;
    bool folderExists(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    std::optional<std::string> desktopFolder() override;
    // There is no Windows system folder here, so no Windows tool is ever found.
    std::optional<std::string> systemDirectory() override;
};

} // namespace kavnir::platform
