/*
 * Starts, finds and ends real processes through Win32ProcessControl, and checks the text that
 * buildCommandLine makes. main picks a role from the arguments before any test runs, because the
 * started copies enter through the same main and would otherwise run the tests again. What the
 * copies do is seen through a file in the temp folder and through the process list, so the tests
 * poll for it up to a limit.
 */
#include "platform/win32/widetext.h"
#include "platform/win32/win32processcontrol.h"
#include "winetest.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace kavnir::platform;

// Roles in one executable: the test; "echo <file> <args...>", which writes the words it
// was given, one a line, to the file; and "sleeper", which starts one more sleeper under
// itself ("leaf") and waits. The test copies itself under a name of its own, so the image
// it looks for and ends is only ever its own copies.

namespace {

std::wstring ownPath()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    // The buffer is zeroed and one longer than the limit passed, so the path ends in a NUL even
    // when it is cut short; a failed call gives an empty string.
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return buffer;
}

std::wstring tempFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    return buffer;
}

std::string narrow(const std::wstring &text)
{
    return toUtf8(text.c_str(), text.size());
}

// A copy of this executable named `image` in the temp folder.
std::wstring copyOfSelf(const wchar_t *image)
{
    const std::wstring path = tempFolder() + image;
    // FALSE lets the copy replace one left by an earlier run.
    CopyFileW(ownPath().c_str(), path.c_str(), FALSE);
    return path;
}

std::string readFile(const std::wstring &file)
{
    // The writer is another process, so the file may be absent or half written. 200 tries 50 ms
    // apart give it about ten seconds.
    for (int wait = 0; wait < 200; ++wait) {
        if (FILE *in = _wfopen(file.c_str(), L"rb")) {
            std::string text;
            char buffer[512];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                text.append(buffer, got);
            std::fclose(in);
            // runEcho writes '$' last. Text without it is a partial file and is read from the
            // start on the next try.
            if (!text.empty() && text.back() == '$')
                return text;
        }
        Sleep(50);
    }
    return {};
}

bool waitUntil(Win32ProcessControl &control, const std::string &image, bool running)
{
    for (int wait = 0; wait < 200; ++wait) {
        const auto found = control.runningImages({image});
        // A name is reported once however many processes bear it, so size 1 means running and 0
        // means gone. A result without a value counts as neither and is tried again.
        if (found && (found->size() == 1) == running)
            return true;
        Sleep(50);
    }
    return false;
}

// Counts processes where runningImages gives names, and uses the system's own snapshot so the
// number does not rest on the class under test.
int countImage(const std::wstring &image)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, image.c_str()) == 0)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

int runEcho(int argc, char *argv[])
{
    // Binary mode keeps "\n" from turning into "\r\n", which would break the comparison with the
    // expected text.
    FILE *out = std::fopen(argv[2], "wb");
    if (!out)
        return 2;
    for (int i = 3; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fputs("$", out);
    std::fclose(out);
    return 0;
}

int runSleeper(bool leaf)
{
    if (!leaf) {
        // Only the first level starts a child; a leaf that did the same would go on spawning
        // without end.
        Win32ProcessControl control;
        control.start(narrow(ownPath()), {"leaf"});
    }
    // A minute outlasts the polls of about ten seconds each, and a sleeper that is not killed
    // still ends by itself.
    Sleep(60000);
    return 0;
}

} // namespace

WINE_TEST(argumentsArriveWordForWord)
{
    Win32ProcessControl control;
    const std::wstring echo = copyOfSelf(L"kavnir-echo.exe");
    const std::wstring file = tempFolder() + L"kavnir-echo.txt";
    // A file from an earlier run also ends in '$' and would be taken for this run's answer.
    DeleteFileW(file.c_str());
    // These are the words quoting can spoil: a space, an inner quote, backslashes at the end or
    // before a quote, and an empty word that would drop out unquoted.
    const std::vector<std::string> words{"https://example.test/a?b=1&c=2",
                                         "two words",
                                         "quote\"inside",
                                         "ends\\",
                                         "back\\\\slash\\\"q",
                                         ""};
    std::vector<std::string> arguments{"echo", narrow(file)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    WINE_CHECK(control.start(narrow(echo), arguments));
    std::string expected;
    for (const std::string &word : words)
        expected += word + "\n";
    WINE_CHECK(readFile(file) == expected + "$");
    DeleteFileW(file.c_str());
}

WINE_TEST(aMissingProgramDoesNotStart)
{
    Win32ProcessControl control;
    WINE_CHECK(!control.start(narrow(tempFolder() + L"kavnir-not-there.exe"), {}));
}

WINE_TEST(killEndsEveryCopyAndWhatItStarted)
{
    Win32ProcessControl control;
    const std::wstring sleeper = copyOfSelf(L"Kavnir-Sleeper.exe");
    // A sleeper still alive from before would upset the count of four below.
    WINE_CHECK(control.runningImages({"kavnir-sleeper.exe"})->empty());
    WINE_CHECK(control.start(narrow(sleeper), {"sleeper"}));
    WINE_CHECK(control.start(narrow(sleeper), {"sleeper"}));
    // Each sleeper starts a leaf: four processes of the image, found whatever the case.
    for (int wait = 0; wait < 200 && countImage(L"kavnir-sleeper.exe") < 4; ++wait)
        Sleep(50);
    WINE_CHECK(countImage(L"kavnir-sleeper.exe") == 4);
    // The name comes back spelled as it was asked for, not as the file is named, and the one that
    // is not running is left out.
    const auto running = control.runningImages({"nothing-like-it.exe", "KAVNIR-SLEEPER.EXE"});
    WINE_CHECK(running && running->size() == 1 && running->front() == "KAVNIR-SLEEPER.EXE");

    control.killImage("kavnir-sleeper.exe");
    WINE_CHECK(waitUntil(control, "kavnir-sleeper.exe", false));
    // The leaves share the image name, so zero covers them as well as the two sleepers started
    // here.
    WINE_CHECK(countImage(L"kavnir-sleeper.exe") == 0);
}

WINE_TEST(theCallerIsNeverEnded)
{
    Win32ProcessControl control;
    const std::wstring self = ownPath();
    // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const std::wstring image = self.substr(self.find_last_of(L"\\/") + 1);
    control.killImage(narrow(image));
    // Still here to check it.
    WINE_CHECK(control.runningImages({narrow(image)})->size() == 1);
}

WINE_TEST(commandLineQuoting)
{
    WINE_CHECK(buildCommandLine(L"C:\\Program Files\\x.exe", {L"a", L"b c", L""}) ==
               L"\"C:\\Program Files\\x.exe\" a \"b c\" \"\"");
    WINE_CHECK(buildCommandLine(L"x.exe", {L"a\\\"b", L"c\\ d\\"}) ==
               L"\"x.exe\" \"a\\\\\\\"b\" \"c\\ d\\\\\"");
}

int main(int argc, char *argv[])
{
    // Three arguments at least, since runEcho reads the file name from argv[2] without checking.
    if (argc >= 3 && std::strcmp(argv[1], "echo") == 0)
        return runEcho(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "sleeper") == 0)
        return runSleeper(false);
    if (argc == 2 && std::strcmp(argv[1], "leaf") == 0)
        return runSleeper(true);
    return winetest::runAll();
}
