#pragma once

#include "platform/codesignature.h"

namespace kavnir::platform {

// WinVerifyTrust's Authenticode policy over a handle opened without write or delete
// sharing; the handle stays open in the returned program, so nobody can change, move or
// replace the file between the check and the start. The signer's simple display name
// must equal the pinned publisher, and its public key the pinned one where a pin is
// given. Revocation is not checked: the launcher may start
// offline, and a revoked publisher certificate is the pin's job to catch at release.
class Win32CodeSignature : public CodeSignatureVerifier
{
public:
    SignatureCheck openVerified(const std::string &path, const PublisherPin &publisher) override;
};

} // namespace kavnir::platform
