/*
 * Runs programs from the system folder through Win32ElevatedRunner and checks how each run ends:
 * exited with a code, never started, or still going when the wait is over.
 */
#include "platform/win32/win32elevatedrunner.h"
#include "platform/win32/win32filesystem.h"
#include "winetest.h"

using namespace kavnir::platform;
using namespace std::chrono_literals;

namespace {

std::string systemTool(const char *name)
{
    Win32FileSystem fileSystem;
    // Without a system folder the path begins at the drive root, as in \cmd.exe.
    return fileSystem.systemDirectory().value_or(std::string()) + "\\" + name;
}

} // namespace

WINE_TEST(exitCodeIsReported)
{
    Win32ElevatedRunner runner;
    const ElevatedRun run = runner.runAndWait(systemTool("cmd.exe"), "/c exit 3", "", 20000ms);
    WINE_CHECK(run.outcome == ElevatedRun::Outcome::exited);
    WINE_CHECK(run.exitCode == 3);
    // Zero is checked after 3, so a code carried over from the first run would show.
    const ElevatedRun clean = runner.runAndWait(systemTool("cmd.exe"), "/c exit 0", "", 20000ms);
    WINE_CHECK(clean.outcome == ElevatedRun::Outcome::exited);
    WINE_CHECK(clean.exitCode == 0);
}

WINE_TEST(missingProgramDoesNotStart)
{
    Win32ElevatedRunner runner;
    const ElevatedRun run =
        runner.runAndWait(systemTool("no-such-tool.exe"), "/resync", "", 20000ms);
    WINE_CHECK(run.outcome == ElevatedRun::Outcome::notStarted);
}

WINE_TEST(programOutlivingTheWaitIsStillRunning)
{
    Win32ElevatedRunner runner;
    // Three pings go out about a second apart, so cmd.exe lives for some two seconds, well past
    // the 100 ms wait.
    const ElevatedRun run =
        runner.runAndWait(systemTool("cmd.exe"), "/c ping -n 3 127.0.0.1", "", 100ms);
    WINE_CHECK(run.outcome == ElevatedRun::Outcome::timedOut);
}

WINE_TEST_MAIN()
