/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first system call only measures, the
 * second fills a string of that size.
 */
#include "platform/win32/widetext.h"

#include <windows.h>

namespace kavnir::platform {

std::wstring toWide(const std::string &text)
{
    if (text.empty())
        return {};
    // The length is passed explicitly, so no ending NUL is counted: "é" is two bytes in and one
    // unit out.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(const wchar_t *text, std::size_t length)
{
    if (!text || length == 0)
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace kavnir::platform
