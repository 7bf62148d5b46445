/*
 * Answers questions about files and folders and replaces files, with UTF-8 paths outside and wide
 * Win32 calls inside. The two existence checks share one attribute query, while the folder lookups
 * return nothing when the system can't supply a path.
 */
#include "platform/win32/win32filesystem.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <new>

namespace kavnir::platform {

namespace {

// An empty path gives the same value as a failed query, so callers need only one test for "not
// there".
DWORD attributesOf(const std::string &path)
{
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(toWide(path).c_str());
}

} // namespace

ReplaceOutcome Win32FileSystem::replaceFileAtomically(const std::string &from,
                                                      const std::string &to)
{
    std::wstring source;
    std::wstring target;
    try {
        source = toWide(from);
        target = toWide(to);
    } catch (const std::bad_alloc &) {
        return ReplaceOutcome::pathMemory;
    }
    // Without MOVEFILE_COPY_ALLOWED a move to another volume is refused rather than turned into a
    // slow copy. Write-through makes the call return only once the move has reached the disk.
    const BOOL moved = MoveFileExW(source.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return moved ? ReplaceOutcome::replaced : ReplaceOutcome::refused;
}

bool Win32FileSystem::folderExists(const std::string &path)
{
    const DWORD attributes = attributesOf(path);
    // The invalid value has all bits set, the directory bit included, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileSystem::fileExists(const std::string &path)
{
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> Win32FileSystem::desktopFolder()
{
    PWSTR path = nullptr;
    std::optional<std::string> desktop;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path)) && path) {
        try {
            desktop = toUtf8(path, std::wcslen(path));
        } catch (const std::bad_alloc &) {
            desktop.reset();
        }
    }
    // Runs on every path, as the buffer is ours to free even after a failure; null is accepted.
    CoTaskMemFree(path);
    return desktop;
}

std::optional<std::string> Win32FileSystem::systemDirectory()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    // On success the length leaves out the NUL. A larger value is the size that would have been
    // needed, with the buffer unfilled.
    if (length == 0 || length > MAX_PATH)
        return std::nullopt;
    return toUtf8(buffer, length);
}

} // namespace kavnir::platform
