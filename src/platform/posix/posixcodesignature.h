#pragma once

#include "platform/codesignature.h"

namespace kavnir::platform {

// Linux has no Authenticode, so the stand-in keeps the same contract with a detached
// signature carried at the end of the file, as Authenticode carries its own:
//   program | signer certificate (DER) | signature | u32 BE certificate length |
//   u32 BE signature length | "KVNSIG01"
// The signature is SHA-256 over the program bytes with the signer's key; the signer's
// certificate must chain to the root in `trustedRootFile` (the stand-in's trust store)
// and its common name must be the expected publisher (and its key the pinned one, where
// a pin is given). The verified program bytes are
// copied into a sealed anonymous file, which is what starts.
class PosixCodeSignature : public CodeSignatureVerifier
{
public:
    explicit PosixCodeSignature(std::string trustedRootFile);
    SignatureCheck openVerified(const std::string &path, const PublisherPin &publisher) override;

private:
    std::string m_trustedRootFile;
};

} // namespace kavnir::platform
