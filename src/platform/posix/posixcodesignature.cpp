/*
 * Decides whether a signed program file may be started and, if so, hands back a sealed in-memory
 * copy of it. The file is read once, split into program, certificate and signature, then judged by
 * certificate chain, signature and publisher in turn. The copy is made from the same bytes that
 * were judged, so a change on disk after the read cannot alter what is started. A program is
 * returned only with the trusted verdict.
 */
#include "platform/posix/posixcodesignature.h"

#include "platform/posix/descriptorio.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kavnir::platform {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char trailerMagic[] = "KVNSIG01";
// Leaves out the string's terminating zero, which is not in the file.
constexpr std::size_t magicSize = sizeof trailerMagic - 1;
// A signed file is the program, the certificate, the signature and then this 16-byte trailer:
// certificate size, signature size and the magic.
constexpr std::size_t trailerSize = 4 + 4 + magicSize;
// Larger than any installer the download accepts, plus room for the signature.
constexpr std::size_t largestSignedFile = 262144000 + 65536;

// The program itself is not copied: it is the first programSize bytes of the buffer that was
// split.
struct Parts
{
    std::size_t programSize = 0;
    Bytes certificate;
    Bytes signature;
};

struct X509Free
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct StoreFree
{
    void operator()(X509_STORE *store) const { X509_STORE_free(store); }
};
struct StoreContextFree
{
    void operator()(X509_STORE_CTX *context) const { X509_STORE_CTX_free(context); }
};
struct DigestFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

// Owns one descriptor, with a negative number meaning none. Copying is barred because two owners
// would close the same number twice, the second time perhaps after it was reused.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    // Leaves -1 behind, so the destructor does not close what the receiver now owns.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

std::optional<Bytes> readWhole(int fd)
{
    struct stat info
    {
    };
    // Only a regular file has a size to rely on here. The negative test precedes the cast, and the
    // limit is applied before the memory is allocated.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) > largestSignedFile) {
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    // A file that shrank after fstat gives fewer bytes and is refused.
    if (readUpTo(fd, bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    return bytes;
}

std::uint32_t readBigEndian(const std::uint8_t *at)
{
    // The bytes 00 00 04 B0 give 1200. Widening before the shift keeps a high first byte out of
    // the sign bit of an int.
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) |
           (std::uint32_t(at[2]) << 8) | std::uint32_t(at[3]);
}

std::optional<Parts> splitSignedFile(const Bytes &bytes)
{
    if (bytes.size() < trailerSize)
        return std::nullopt;
    const std::uint8_t *trailer = bytes.data() + bytes.size() - trailerSize;
    if (std::memcmp(trailer + 8, trailerMagic, magicSize) != 0)
        return std::nullopt;
    const std::size_t certificateSize = readBigEndian(trailer);
    const std::size_t signatureSize = readBigEndian(trailer + 4);
    const std::size_t signedPart = bytes.size() - trailerSize;
    // The sizes come from the file, so they are checked by subtraction instead of a sum that might
    // overflow. The certificate size is tested first so that the subtraction cannot wrap.
    if (certificateSize == 0 || signatureSize == 0 || certificateSize > signedPart ||
        signatureSize > signedPart - certificateSize) {
        return std::nullopt;
    }
    Parts parts;
    // A 10000-byte file with an 800-byte certificate and a 256-byte signature has 9984 bytes
    // before the trailer and a program of 8928.
    parts.programSize = signedPart - certificateSize - signatureSize;
    const auto certificateAt = bytes.begin() + std::ptrdiff_t(parts.programSize);
    parts.certificate.assign(certificateAt, certificateAt + std::ptrdiff_t(certificateSize));
    parts.signature.assign(certificateAt + std::ptrdiff_t(certificateSize),
                           certificateAt + std::ptrdiff_t(certificateSize + signatureSize));
    return parts;
}

std::unique_ptr<X509, X509Free> loadRoot(const std::string &file)
{
    FILE *stream = std::fopen(file.c_str(), "rb");
    if (!stream)
        return nullptr;
    std::unique_ptr<X509, X509Free> root(PEM_read_X509(stream, nullptr, nullptr, nullptr));
    std::fclose(stream);
    return root;
}

// The store holds just this one root, not the system's certificates, and no intermediates are
// passed in, so the signer must be issued directly by the root or be the root itself. The context
// is declared after the store it uses and is thus freed first.
bool chainsToRoot(X509 *signer, const std::string &rootFile)
{
    const auto root = loadRoot(rootFile);
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, StoreContextFree> context(X509_STORE_CTX_new());
    if (!root || !store || !context || X509_STORE_add_cert(store.get(), root.get()) != 1 ||
        X509_STORE_CTX_init(context.get(), store.get(), signer, nullptr) != 1) {
        return false;
    }
    return X509_verify_cert(context.get()) == 1;
}

std::string commonName(X509 *certificate)
{
    char name[256] = {};
    const int length = X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName,
                                                 name, sizeof name);
    // Taking the returned length keeps a zero byte inside the name, so such a name does not pass
    // for its shorter beginning. A certificate without a common name gives an empty string.
    return length > 0 ? std::string(name, std::size_t(length)) : std::string();
}

// SHA-256 of the DER SubjectPublicKeyInfo, in lower-case hex.
std::string publicKeyDigest(X509 *certificate)
{
    // A null pointer makes i2d_X509_PUBKEY allocate the buffer, which is freed below before the
    // hash result is looked at.
    unsigned char *der = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    if (length <= 0)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool hashed =
        EVP_Digest(der, std::size_t(length), digest, &digestLength, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    if (!hashed)
        return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High half first: 0x3F becomes "3f", and the 32 digest bytes become 64 characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

bool isPinnedPublisher(X509 *signer, const PublisherPin &publisher)
{
    // An empty pinned name matches no signer, not every signer.
    if (publisher.name.empty() || commonName(signer) != publisher.name)
        return false;
    // Without a pinned key the name alone decides. The comparison is exact, so a pin in upper-case
    // hex never matches.
    return publisher.keySha256.empty() || publicKeyDigest(signer) == publisher.keySha256;
}

bool signatureMatches(X509 *signer, const Bytes &bytes, const Parts &parts)
{
    // The key is borrowed from the certificate and must not be freed here.
    EVP_PKEY *key = X509_get0_pubkey(signer);
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) {
        return false;
    }
    // The signature covers only the program bytes, not the certificate or the trailer.
    return EVP_DigestVerify(context.get(), parts.signature.data(), parts.signature.size(),
                            bytes.data(), parts.programSize) == 1;
}

SignatureVerdict judge(const Bytes &bytes, const Parts &parts, const std::string &rootFile,
                       const PublisherPin &publisher)
{
    // d2i_X509 moves the pointer it is given, so it gets a local one.
    const std::uint8_t *der = parts.certificate.data();
    std::unique_ptr<X509, X509Free> signer(d2i_X509(nullptr, &der, long(parts.certificate.size())));
    if (!signer || !chainsToRoot(signer.get(), rootFile) ||
        !signatureMatches(signer.get(), bytes, parts)) {
        return SignatureVerdict::untrusted;
    }
    // Tested last, so wrongPublisher is reported only for a file whose chain and signature both
    // hold.
    if (!isPinnedPublisher(signer.get(), publisher))
        return SignatureVerdict::wrongPublisher;
    return SignatureVerdict::trusted;
}

// The started copy can be changed by nobody, the launcher included.
class SealedProgram : public VerifiedProgram
{
public:
    explicit SealedProgram(int fd)
        : m_fd(fd)
    {}
    // The path works only while this object keeps the descriptor open. Whichever process opens it
    // resolves "self", so a forked child must have inherited the descriptor.
    std::string startPath() const override { return "/proc/self/fd/" + std::to_string(m_fd.get()); }

private:
    FileDescriptor m_fd;
};

std::unique_ptr<VerifiedProgram> sealedCopy(const Bytes &bytes, std::size_t size)
{
    FileDescriptor fd(::memfd_create("kavnir-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // The contents and the execute permission come before the seals, since F_SEAL_WRITE ends all
    // writing and F_SEAL_SEAL fixes the set of seals. Adding them works only because the file was
    // created with MFD_ALLOW_SEALING. On failure the descriptor closes and the copy vanishes.
    if (fd.get() < 0 || !writeAll(fd.get(), bytes.data(), size) ||
        ::fchmod(fd.get(), S_IRWXU) != 0 ||
        ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) !=
            0) {
        return nullptr;
    }
    return std::make_unique<SealedProgram>(fd.release());
}

} // namespace

PosixCodeSignature::PosixCodeSignature(std::string trustedRootFile)
    : m_trustedRootFile(std::move(trustedRootFile))
{}

SignatureCheck PosixCodeSignature::openVerified(const std::string &path,
                                                const PublisherPin &publisher)
{
    // O_NOFOLLOW refuses a path whose last part is a symbolic link, which is reported as
    // unreadable.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return {SignatureVerdict::unreadable, nullptr};
    const std::optional<Bytes> bytes = readWhole(fd.get());
    if (!bytes)
        return {SignatureVerdict::unreadable, nullptr};
    const std::optional<Parts> parts = splitSignedFile(*bytes);
    // A file without a well-formed trailer, such as an unsigned one, could be read and so counts
    // as untrusted.
    if (!parts)
        return {SignatureVerdict::untrusted, nullptr};
    const SignatureVerdict verdict = judge(*bytes, *parts, m_trustedRootFile, publisher);
    if (verdict != SignatureVerdict::trusted)
        return {verdict, nullptr};
    // Only the program bytes are copied, leaving out certificate, signature and trailer. If the
    // copy cannot be made the verdict is unreadable, even though the signature held.
    auto program = sealedCopy(*bytes, parts->programSize);
    if (!program)
        return {SignatureVerdict::unreadable, nullptr};
    return {SignatureVerdict::trusted, std::move(program)};
}

} // namespace kavnir::platform
