#include "platform/win32/win32dataprotector.h"

#include <windows.h>

#include <dpapi.h>

#include <new>

namespace kavnir::platform {

namespace {

enum class Direction
{
    protect,
    unprotect
};

ProtectionResult run(Direction direction, const Bytes &input)
{
    if (input.empty())
        return {{}, ProtectionError::emptyInput};
    // The system reads from its own copy, so the caller's bytes are never handed out.
    Bytes inputCopy;
    try {
        inputCopy = input;
    } catch (const std::bad_alloc &) {
        return {{}, ProtectionError::inputMemory};
    }
    DATA_BLOB in{DWORD(inputCopy.size()), inputCopy.data()};
    DATA_BLOB out{0, nullptr};
    const BOOL succeeded = direction == Direction::protect
                               ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                  CRYPTPROTECT_UI_FORBIDDEN, &out)
                               : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                    CRYPTPROTECT_UI_FORBIDDEN, &out);
    ProtectionResult result{{}, ProtectionError::systemFailure};
    if (succeeded && out.pbData) {
        try {
            result = {Bytes(out.pbData, out.pbData + out.cbData), ProtectionError::none};
        } catch (const std::bad_alloc &) {
            result = {{}, ProtectionError::outputMemory};
        }
    }
    if (out.pbData) {
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
    }
    SecureZeroMemory(inputCopy.data(), inputCopy.size());
    return result;
}

} // namespace

ProtectionResult Win32DataProtector::protect(const Bytes &plain)
{
    return run(Direction::protect, plain);
}

ProtectionResult Win32DataProtector::unprotect(const Bytes &protectedBytes)
{
    return run(Direction::unprotect, protectedBytes);
}

} // namespace kavnir::platform
