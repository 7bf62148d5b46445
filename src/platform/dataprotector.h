#pragma once

#include <cstdint>
#include <vector>

namespace kavnir::platform {

using Bytes = std::vector<std::uint8_t>;

enum class ProtectionError
{
    none,
    emptyInput,
    inputMemory,
    outputMemory,
    // The system refused: another user's or another key's blob, a damaged blob.
    systemFailure,
};

struct ProtectionResult
{
    Bytes bytes;
    ProtectionError error = ProtectionError::none;

    bool ok() const { return error == ProtectionError::none; }
};

// Data protection bound to the current user, with no user interface, no extra entropy
// and no description.
class DataProtector
{
public:
    virtual ~DataProtector() = default;
    virtual ProtectionResult protect(const Bytes &plain) = 0;
    virtual ProtectionResult unprotect(const Bytes &protectedBytes) = 0;
    // True when the bytes carry this protector's fixed blob header, whether or not they
    // can be unprotected here: a damaged or foreign blob is still a blob, never plain text.
    virtual bool hasProtectedShape(const Bytes &bytes) const = 0;
};

} // namespace kavnir::platform
