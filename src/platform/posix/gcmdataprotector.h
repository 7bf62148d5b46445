#pragma once

#include "platform/dataprotector.h"

#include <mutex>
#include <optional>
#include <string>

namespace kavnir::platform {

// Data protection bound to one user through a key file only that user can read: AES-256-GCM
// under a random key kept in `keyFilePath` (mode 0600, made on first use). A blob is the
// header "KVDP" + version 1, a 12-byte nonce, the cipher text and the 16-byte tag; the header
// is authenticated too. Another key, or any changed byte, fails as a system refusal.
class GcmDataProtector : public DataProtector
{
public:
    explicit GcmDataProtector(std::string keyFilePath);

    ProtectionResult protect(const Bytes &plain) override;
    ProtectionResult unprotect(const Bytes &protectedBytes) override;
    bool hasProtectedShape(const Bytes &bytes) const override;

private:
    std::optional<Bytes> loadOrCreateKey();

    std::mutex m_mutex;
    std::string m_keyFilePath;
};

} // namespace kavnir::platform
