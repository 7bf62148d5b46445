/*
 * Declares the Windows file system service, whose paths go in and come out as UTF-8 text.
 */
#pragma once

#include "platform/filesystem.h"

namespace kavnir::platform {

// Adds no fields of its own, so calls share nothing through it.
class Win32FileSystem : public FileSystem
{
public:
    ReplaceOutcome replaceFileAtomically(const std::string &from, const std::string &to) override;
    bool folderExists(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    std::optional<std::string> desktopFolder() override;
    std::optional<std::string> systemDirectory() override;
};

} // namespace kavnir::platform
