#include "platform/win32/win32codesignature.h"
#include "platform/win32/win32elevatedrunner.h"
#include "platform/win32/win32filesystem.h"
#include "winetest.h"

#include <windows.h>

#include <cstdio>

using namespace kavnir::platform;

namespace {

const std::string publisher = "Ortelin Co., Ltd.";

std::string systemTool(const char *name)
{
    Win32FileSystem fileSystem;
    return fileSystem.systemDirectory().value_or(std::string()) + "\\" + name;
}

std::string ownPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string tempFile(const char *name, const char *content)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fputs(content, file);
        std::fclose(file);
    }
    return path;
}

} // namespace

WINE_TEST(unsignedProgramIsNotTrusted)
{
    Win32CodeSignature verifier;
    const SignatureCheck check = verifier.openVerified(ownPath(), publisher);
    WINE_CHECK(check.verdict == SignatureVerdict::untrusted);
    WINE_CHECK(!check.program);
}

WINE_TEST(fileThatIsNoProgramIsNotTrusted)
{
    Win32CodeSignature verifier;
    const std::string path = tempFile("kavnir_not_a_program.exe", "MZ but nothing more");
    WINE_CHECK(verifier.openVerified(path, publisher).verdict == SignatureVerdict::untrusted);
    // Nothing stays held after a refusal: the file can be removed at once.
    WINE_CHECK(DeleteFileA(path.c_str()) != 0);
}

WINE_TEST(missingFileIsUnreadable)
{
    Win32CodeSignature verifier;
    const SignatureCheck check = verifier.openVerified("C:\\no\\such\\setup.exe", publisher);
    WINE_CHECK(check.verdict == SignatureVerdict::unreadable);
}

WINE_TEST(elevatedStartIsAccepted)
{
    Win32ElevatedRunner runner;
    const ElevatedStart start = runner.start(systemTool("cmd.exe"), "/c exit 0", "");
    WINE_CHECK(start.accepted);
    WINE_CHECK(start.resultCode > 32);
}

WINE_TEST(elevatedStartOfAMissingProgramIsRefused)
{
    Win32ElevatedRunner runner;
    const ElevatedStart start = runner.start(systemTool("no-such-setup.exe"), "/VERYSILENT", "");
    WINE_CHECK(!start.accepted);
    WINE_CHECK(start.resultCode <= 32);
}

WINE_TEST_MAIN()
