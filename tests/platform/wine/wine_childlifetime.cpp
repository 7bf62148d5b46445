/*
 * Checks that a child process bound to its launcher ends when the launcher is killed. The test
 * starts this executable again as the launcher, which starts it once more as the child and passes
 * the child's id back through a temporary file. The test then opens the child by that id, kills
 * the launcher and waits for the child to end.
 */
#include "platform/win32/win32childlifetime.h"
#include "winetest.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace kavnir::platform;

// Three roles in one executable: the test itself; "parent <file>", a launcher in
// miniature that starts a child, ties it to itself and writes the child's id to the file;
// and "child", which only waits.

namespace {

std::wstring ownPath()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return buffer;
}

HANDLE startSelf(const std::wstring &arguments, DWORD *processId = nullptr)
{
    // CreateProcessW may write into the command line, so it gets a modifiable buffer. The quotes
    // keep a path with spaces in one piece.
    std::wstring commandLine = L"\"" + ownPath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    if (processId)
        *processId = process.dwProcessId;
    return process.hProcess;
}

std::wstring idFile()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer) + L"kavnir-child-" + std::to_wstring(GetCurrentProcessId()) +
           L".txt";
}

int runParent(const char *file)
{
    Win32ChildLifetime lifetime;
    DWORD childId = 0;
    HANDLE child = startSelf(L"child", &childId);
    if (!child || !lifetime.bindStarted(childId))
        return 2;
    CloseHandle(child);
    {
        // The id is written under another name and moved into place once the stream is closed, so
        // the reader cannot pick up half a number.
        std::ofstream out(std::string(file) + ".part");
        out << childId;
    }
    MoveFileA((std::string(file) + ".part").c_str(), file);
    // lifetime has to stay alive during this sleep. The test's own waits add up to about 30
    // seconds at most, so neither process reaches the end of its 60 seconds first.
    Sleep(60000);
    return 0;
}

DWORD readChildId(const std::wstring &file)
{
    // 200 tries 50ms apart give the launcher about 10 seconds. A result of 0 means that no id
    // arrived, for instance because runParent returned 2.
    for (int wait = 0; wait < 200; ++wait) {
        if (FILE *in = _wfopen(file.c_str(), L"r")) {
            unsigned long id = 0;
            const bool read = std::fscanf(in, "%lu", &id) == 1;
            std::fclose(in);
            if (read)
                return DWORD(id);
        }
        Sleep(50);
    }
    return 0;
}

} // namespace

WINE_TEST(childEndsWhenItsLauncherIsKilled)
{
    const std::wstring file = idFile();
    DeleteFileW(file.c_str());
    HANDLE parent = startSelf(L"parent \"" + file + L"\"");
    WINE_CHECK(parent != nullptr);
    if (!parent)
        return;
    const DWORD childId = readChildId(file);
    WINE_CHECK(childId != 0);
    // Opened before the launcher is killed: the open handle keeps the process object, so a reused
    // id cannot be mistaken for the child.
    HANDLE child = childId ? OpenProcess(SYNCHRONIZE, FALSE, childId) : nullptr;
    WINE_CHECK(child != nullptr);
    if (child)
        WINE_CHECK(WaitForSingleObject(child, 0) == WAIT_TIMEOUT);

    // As the task manager would end it: no chance to clean anything up.
    TerminateProcess(parent, 9);
    WINE_CHECK(WaitForSingleObject(parent, 10000) == WAIT_OBJECT_0);
    if (child) {
        const bool ended = WaitForSingleObject(child, 10000) == WAIT_OBJECT_0;
        WINE_CHECK(ended);
        if (!ended)
            TerminateProcess(child, 9);
        CloseHandle(child);
    }
    CloseHandle(parent);
    DeleteFileW(file.c_str());
}

WINE_TEST(unknownProcessIsNotBound)
{
    Win32ChildLifetime lifetime;
    WINE_CHECK(!lifetime.bindStarted(0));
    WINE_CHECK(!lifetime.bindStarted(-5));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "parent") == 0)
        return runParent(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "child") == 0) {
        Sleep(60000);
        return 0;
    }
    return winetest::runAll();
}
