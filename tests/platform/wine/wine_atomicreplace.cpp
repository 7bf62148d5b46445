/*
 * Exercises the Win32 file system class on real files under Wine: replacing one file by another,
 * telling files from folders, and finding the system and desktop folders. The tests of one run
 * share a temporary folder, so they use different file names to stay independent of each other.
 */
#include "platform/win32/win32filesystem.h"
#include "winetest.h"

#include <windows.h>

#include <fstream>
#include <iterator>

using namespace kavnir::platform;

namespace {

std::string temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW ends its result with a backslash, so the name can follow directly. The process
    // id keeps simultaneous runs apart. From the second call in a run the folder exists and
    // CreateDirectoryW fails, which changes nothing.
    std::wstring folder =
        std::wstring(buffer) + L"kavnir-replace-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    char utf8[MAX_PATH * 4] = {};
    WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

void writeFile(const std::string &path, const std::string &content)
{
    // The temporary stream is closed at the end of this statement, so no open handle of the test
    // stands in the way of a later replace.
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

WINE_TEST(replaceOntoAnExistingFile)
{
    Win32FileSystem fileSystem;
    const std::string folder = temporaryFolder();
    const std::string from = folder + "\\record.tmp";
    const std::string to = folder + "\\record";
    writeFile(from, "new");
    writeFile(to, "old");
    WINE_CHECK(fileSystem.replaceFileAtomically(from, to) == ReplaceOutcome::replaced);
    WINE_CHECK(!fileSystem.fileExists(from));
    WINE_CHECK(readFile(to) == "new");
}

WINE_TEST(replaceOntoNothing)
{
    Win32FileSystem fileSystem;
    const std::string folder = temporaryFolder();
    writeFile(folder + "\\fresh.tmp", "first");
    WINE_CHECK(fileSystem.replaceFileAtomically(folder + "\\fresh.tmp", folder + "\\fresh") ==
               ReplaceOutcome::replaced);
    WINE_CHECK(readFile(folder + "\\fresh") == "first");
}

WINE_TEST(missingSourceIsRefused)
{
    Win32FileSystem fileSystem;
    const std::string folder = temporaryFolder();
    writeFile(folder + "\\kept", "kept");
    // With no source the replace must be refused before the target is touched, or neither version
    // would be left.
    WINE_CHECK(fileSystem.replaceFileAtomically(folder + "\\missing.tmp", folder + "\\kept") ==
               ReplaceOutcome::refused);
    WINE_CHECK(readFile(folder + "\\kept") == "kept");
}

WINE_TEST(foldersAndFilesAreToldApart)
{
    Win32FileSystem fileSystem;
    const std::string folder = temporaryFolder();
    writeFile(folder + "\\plain", "x");
    WINE_CHECK(fileSystem.folderExists(folder));
    WINE_CHECK(!fileSystem.fileExists(folder));
    WINE_CHECK(fileSystem.fileExists(folder + "\\plain"));
    WINE_CHECK(!fileSystem.folderExists(folder + "\\plain"));
    WINE_CHECK(!fileSystem.folderExists(folder + "\\nothing"));
    // An empty path must not be taken for the current folder.
    WINE_CHECK(!fileSystem.folderExists(""));
}

WINE_TEST(knownFolders)
{
    Win32FileSystem fileSystem;
    const std::optional<std::string> system = fileSystem.systemDirectory();
    // The optional is tested again in the checks below because a failed check does not stop the
    // test, and reading an empty optional is undefined.
    WINE_CHECK(system && !system->empty());
    WINE_CHECK(system && fileSystem.folderExists(*system));
    WINE_CHECK(system && fileSystem.fileExists(*system + "\\kernel32.dll"));
    const std::optional<std::string> desktop = fileSystem.desktopFolder();
    WINE_CHECK(desktop && !desktop->empty());
}

WINE_TEST_MAIN()
