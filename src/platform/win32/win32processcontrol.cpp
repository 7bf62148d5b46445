/*
 * Finds, ends and starts processes by means of system calls alone. Looking up and killing both
 * work from one snapshot of the process list, taken afresh for each call, so processes started
 * after it are not seen. Starting turns the arguments into a single quoted command line, since
 * Windows passes a program one string rather than a list.
 */
#include "platform/win32/win32processcontrol.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <tlhelp32.h>

#include <memory>

namespace kavnir::platform {

namespace {

struct ProcessEntry
{
    DWORD id = 0;
    DWORD parent = 0;
    std::wstring image;
};

// Skips both failure values, since CreateToolhelp32Snapshot reports failure with
// INVALID_HANDLE_VALUE and OpenProcess with null.
struct HandleCloser
{
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

std::optional<std::vector<ProcessEntry>> listProcesses()
{
    OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in first.
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry))
        return std::nullopt;
    std::vector<ProcessEntry> entries;
    do {
        entries.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    } while (Process32NextW(snapshot.get(), &entry));
    return entries;
}

// Compares by code unit and without regard to case, as Windows file names do, and independent of
// the user's language.
bool sameImage(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Does nothing when the process has already ended or may not be opened, so one failure doesn't
// stop the rest of a tree.
void terminate(DWORD id)
{
    OwnedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (process)
        TerminateProcess(process.get(), 1);
}

// Children first, so none is left running under a parent that is already gone. A
// process id reused by a younger process is no child: it started after its "parent".
void terminateTree(DWORD root, const std::vector<ProcessEntry> &entries, int depth)
{
    // Parent ids can be stale and form a loop, which would recurse without end. At depth 16 the
    // process itself is still ended, but its children are no longer looked up.
    if (depth < 16) {
        for (const ProcessEntry &entry : entries) {
            // The idle process has id 0 and may name itself as parent, so both cases are skipped.
            if (entry.parent == root && entry.id != root && entry.id != 0)
                terminateTree(entry.id, entries, depth + 1);
        }
    }
    terminate(root);
}

void appendQuoted(std::wstring &line, const std::wstring &word)
{
    // An empty word needs quotes as well, or it would vanish from the line.
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

std::wstring buildCommandLine(const std::wstring &program,
                              const std::vector<std::wstring> &arguments)
{
    // The program name is parsed by other rules: quotes only, no escapes.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments) {
        line += L' ';
        appendQuoted(line, argument);
    }
    return line;
}

std::optional<std::vector<std::string>>
Win32ProcessControl::runningImages(const std::vector<std::string> &imageNames)
{
    // No list at all means the snapshot failed; an empty one means that none of the names is
    // running.
    const auto entries = listProcesses();
    if (!entries)
        return std::nullopt;
    std::vector<std::string> running;
    for (const std::string &name : imageNames) {
        const std::wstring wanted = toWide(name);
        for (const ProcessEntry &entry : *entries) {
            if (sameImage(entry.image, wanted)) {
                running.push_back(name);
                // One match is enough, so a program running three times is still reported once per
                // requested name.
                break;
            }
        }
    }
    return running;
}

void Win32ProcessControl::killImage(const std::string &imageName)
{
    const auto entries = listProcesses();
    if (!entries)
        return;
    const std::wstring wanted = toWide(imageName);
    // The launcher may carry the same image name, so its own process is not taken as a starting
    // point.
    const DWORD self = GetCurrentProcessId();
    for (const ProcessEntry &entry : *entries) {
        if (entry.id != self && sameImage(entry.image, wanted))
            terminateTree(entry.id, *entries, 0);
    }
}

bool Win32ProcessControl::start(const std::string &program,
                                const std::vector<std::string> &arguments)
{
    const std::wstring path = toWide(program);
    std::vector<std::wstring> wideArguments;
    for (const std::string &argument : arguments)
        wideArguments.push_back(toWide(argument));
    // CreateProcessW may write into the command line, so it has to be a modifiable string.
    std::wstring commandLine = buildCommandLine(path, wideArguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The full path goes as the application name, so the search path is never consulted.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return false;
    // Closing the handles doesn't end the program; it runs on, and nobody waits for it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace kavnir::platform
