#include "platform/posix/posixfilesystem.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavnir::platform {

namespace {

bool syncPath(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

// The source's bytes reach the disk before the rename makes them the target, and the
// folder is synced so the rename itself survives a power cut. The rename decides the
// outcome: once it is done the target holds the new bytes.
ReplaceOutcome PosixFileSystem::replaceFileAtomically(const std::string &from,
                                                      const std::string &to)
{
    if (!syncPath(from, O_RDONLY))
        return ReplaceOutcome::refused;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return ReplaceOutcome::refused;
    syncPath(folderOf(to), O_RDONLY | O_DIRECTORY);
    return ReplaceOutcome::replaced;
}

bool PosixFileSystem::folderExists(const std::string &path)
{
    struct stat info
    {
    };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileSystem::fileExists(const std::string &path)
{
    struct stat info
    {
    };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> PosixFileSystem::desktopFolder()
{
    const char *home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return std::string(home) + "/Desktop";
}

std::optional<std::string> PosixFileSystem::systemDirectory()
{
    return std::nullopt;
}

} // namespace kavnir::platform
