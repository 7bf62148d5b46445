#pragma once

#include "platform/dataprotector.h"

namespace kavnir::platform {

// CryptProtectData / CryptUnprotectData bound to the current user, never showing a prompt.
class Win32DataProtector : public DataProtector
{
public:
    ProtectionResult protect(const Bytes &plain) override;
    ProtectionResult unprotect(const Bytes &protectedBytes) override;
    bool hasProtectedShape(const Bytes &bytes) const override;
};

} // namespace kavnir::platform
