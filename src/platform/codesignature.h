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
    // A valid signature by someone other than the expected publisher, or by a key other
    // than the pinned one.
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

// Who must have signed a program: the signer certificate's display name, and, where one
// is given, the SHA-256 digest (lower-case hex) of its public key as DER
// SubjectPublicKeyInfo. A name alone is matched by any certificate a trusted authority
// issued under that name; the key is the publisher's own.
struct PublisherPin
{
    std::string name;
    std::string keySha256;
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
    // Opens `path` once, checks its signature and that the signer is exactly `publisher`,
    // and on success keeps that one opened file for the start.
    virtual SignatureCheck openVerified(const std::string &path, const PublisherPin &publisher) = 0;
};

} // namespace kavnir::platform
