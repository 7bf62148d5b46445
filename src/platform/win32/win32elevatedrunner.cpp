/*
 * Starts programs elevated through the shell's "runas" verb, either waiting for the exit code or
 * just launching. Both ways convert their texts to UTF-16 first and keep them in local strings,
 * because the shell call receives only pointers into them.
 */
#include "platform/win32/win32elevatedrunner.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <shellapi.h>

namespace kavnir::platform {

ElevatedRun Win32ElevatedRunner::runAndWait(const std::string &program,
                                            const std::string &parameters,
                                            const std::string &workingFolder,
                                            std::chrono::milliseconds wait)
{
    const std::wstring file = toWide(program);
    const std::wstring arguments = toWide(parameters);
    const std::wstring folder = toWide(workingFolder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Without this flag the shell returns no process handle, and there would be nothing to wait
    // on.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_HIDE;
    // The call can succeed without giving a process handle, which counts as not started here
    // because no exit code could be read.
    if (!ShellExecuteExW(&info) || !info.hProcess)
        return {ElevatedRun::Outcome::notStarted, 0};

    // Remains the answer when the wait itself fails or the exit code can't be read.
    ElevatedRun run{ElevatedRun::Outcome::unknown, 0};
    const DWORD waited = WaitForSingleObject(info.hProcess, DWORD(wait.count()));
    // The program is not ended on a timeout: only our handle is closed, and it may go on running.
    if (waited == WAIT_TIMEOUT) {
        run.outcome = ElevatedRun::Outcome::timedOut;
    } else if (waited == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        if (GetExitCodeProcess(info.hProcess, &exitCode))
            run = {ElevatedRun::Outcome::exited, exitCode};
    }
    CloseHandle(info.hProcess);
    return run;
}

ElevatedStart Win32ElevatedRunner::start(const std::string &program, const std::string &parameters,
                                         const std::string &workingFolder)
{
    const std::wstring file = toWide(program);
    const std::wstring arguments = toWide(parameters);
    const std::wstring folder = toWide(workingFolder);
    const HINSTANCE result = ShellExecuteW(
        nullptr, L"runas", file.c_str(), arguments.empty() ? nullptr : arguments.c_str(),
        folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
    // The result is a status number dressed as a handle. Values above 32 mean success, so 5 gives
    // {false, 5} and 42 gives {true, 42}.
    const auto code = static_cast<long long>(reinterpret_cast<INT_PTR>(result));
    return {code > 32, code};
}

} // namespace kavnir::platform
