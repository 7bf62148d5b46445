/*
 * Hands addresses to the shell, either for the default program or for Explorer by name. Success
 * means only that the shell took the request.
 */
#include "platform/win32/win32shellopener.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <shellapi.h>

namespace kavnir::platform {

namespace {

// ShellExecuteW returns a number dressed as a handle: 33 and up is success, 32 and below an error.
bool accepted(HINSTANCE result)
{
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Gives the full path in the Windows folder, so that no search picks the program. The bare name is
// used if that folder can't be read.
std::wstring windowsFolderProgram(const wchar_t *name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return name;
    return std::wstring(folder, length) + L"\\" + name;
}

} // namespace

bool Win32ShellOpener::openExternally(const std::string &address)
{
    const std::wstring wide = toWide(address);
    return accepted(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

bool Win32ShellOpener::openWithFileBrowser(const std::string &address)
{
    // One argument: a quote inside would end it early and let the rest become a second.
    if (address.find('"') != std::string::npos)
        return false;
    const std::wstring explorer = windowsFolderProgram(L"explorer.exe");
    const std::wstring argument = L"\"" + toWide(address) + L"\"";
    return accepted(ShellExecuteW(nullptr, L"open", explorer.c_str(), argument.c_str(), nullptr,
                                  SW_SHOWNORMAL));
}

} // namespace kavnir::platform
