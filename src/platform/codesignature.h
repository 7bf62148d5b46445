#pragma once

#include <memory>
#include <string>

namespace kavnir::platform {

enum class SignatureVerdict
{
    // A valid signature that chains to a trusted root, made by the expected publisher.
    trusted,
    // No signature, a broken one, or one that does not chain to a trusted root.
    untrusted,
    // A valid signature by someone other than the expected publisher.
    wrongPublisher,
    // The file could not be opened or read.
    unreadable,
};

// A program whose signature checked out, held so that what was checked is what starts:
// while this object lives, `startPath` names exactly the bytes that were verified.
class VerifiedProgram
{
public:
    virtual ~VerifiedProgram() = default;
    virtual std::string startPath() const = 0;
};

struct SignatureCheck
{
    SignatureVerdict verdict = SignatureVerdict::unreadable;
    // Set only for a trusted verdict.
    std::unique_ptr<VerifiedProgram> program;
};

// The platform's trust verification of a downloaded executable. Paths are UTF-8.
class CodeSignatureVerifier
{
public:
    virtual ~CodeSignatureVerifier() = default;
    // Opens `path` once, checks its signature and that the signer's name is exactly
    // `publisher`, and on success keeps that one opened file for the start.
    virtual SignatureCheck openVerified(const std::string &path, const std::string &publisher) = 0;
};

} // namespace kavnir::platform
