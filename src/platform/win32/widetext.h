#pragma once

#include <string>

namespace kavnir::platform {

// UTF-8 ⇄ UTF-16 for the wide-character Win32 calls. Throw std::bad_alloc when memory runs out.
std::wstring toWide(const std::string &text);
std::string toUtf8(const wchar_t *text, std::size_t length);

} // namespace kavnir::platform
