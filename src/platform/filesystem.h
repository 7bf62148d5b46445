#pragma once

#include <optional>
#include <string>

namespace kavnir::platform {

enum class ReplaceOutcome
{
    replaced,
    refused,
    pathMemory
};

// Paths are UTF-8.
class FileSystem
{
public:
    virtual ~FileSystem() = default;
    // Moves `from` onto `to` in one step, replacing `to`, and returns once it is on disk.
    virtual ReplaceOutcome replaceFileAtomically(const std::string &from,
                                                 const std::string &to) = 0;
    // Marker folders are told apart from plain files of the same name.
    virtual bool folderExists(const std::string &path) = 0;
    virtual bool fileExists(const std::string &path) = 0;
    // The current user's Desktop folder; nothing when the system has none.
    virtual std::optional<std::string> desktopFolder() = 0;
    // The folder of the system's own tools; nothing where there is no such folder.
    virtual std::optional<std::string> systemDirectory() = 0;
};

} // namespace kavnir::platform
