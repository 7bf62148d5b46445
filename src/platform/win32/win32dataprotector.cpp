/*
 * Encrypts and decrypts byte strings with the Windows data protection calls, and recognises their
 * output by its header. Both directions share run(), which copies the input, makes the call,
 * copies the result out and wipes the buffers. Failures come back as error codes that tell empty
 * input, lack of memory and a refusal by the system apart.
 */
#include "platform/win32/win32dataprotector.h"

#include <windows.h>

#include <dpapi.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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
    // Refused before any system call, so an empty input is not reported as a system failure.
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
    // Stands unless the call succeeds and hands back a buffer.
    ProtectionResult result{{}, ProtectionError::systemFailure};
    if (succeeded && out.pbData) {
        try {
            result = {Bytes(out.pbData, out.pbData + out.cbData), ProtectionError::none};
        } catch (const std::bad_alloc &) {
            result = {{}, ProtectionError::outputMemory};
        }
    }
    // The system allocated this buffer and it may hold plain text, so it is wiped before it is
    // freed, even when copying it ran out of memory.
    if (out.pbData) {
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
    }
    // When protecting, this copy is the plain text. SecureZeroMemory is used because an ordinary
    // fill of a dying buffer may be optimised away.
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

bool Win32DataProtector::hasProtectedShape(const Bytes &bytes) const
{
    // Every blob the system makes starts with its version (1) and the provider's GUID
    // {df9d8cd0-1501-11d1-8c7a-00c04fc297eb}, both little-endian.
    static constexpr std::uint8_t blobHeader[] = {0x01, 0x00, 0x00, 0x00, 0xd0, 0x8c, 0x9d,
                                                  0xdf, 0x01, 0x15, 0xd1, 0x11, 0x8c, 0x7a,
                                                  0x00, 0xc0, 0x4f, 0xc2, 0x97, 0xeb};
    // The size test comes first, so equal() can't read past the end. A bare 20-byte header is
    // refused too, as it carries no data.
    return bytes.size() > sizeof(blobHeader) &&
           std::equal(std::begin(blobHeader), std::end(blobHeader), bytes.begin());
}

} // namespace kavnir::platform
