/*
 * Seals and opens byte blobs with AES-256-GCM through OpenSSL, under one random key kept in a
 * file. Both directions fetch the key from disk on each call and create it when no file exists
 * yet; no copy stays in the object between calls. The mutex covers only that fetch, while the
 * cipher work runs on local buffers outside it. A cipher step that fails gives an error with empty
 * bytes, so no partial result gets out.
 */
#include "platform/posix/gcmdataprotector.h"

#include "platform/posix/descriptorio.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kavnir::platform {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;
constexpr std::array<std::uint8_t, 5> header = {'K', 'V', 'D', 'P', 1};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A missing, unreadable, short or long file all give null; the caller tells a missing file from a
// damaged one by its own existence check.
std::optional<Bytes> readKeyFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // One byte more than a key, so that a longer file is told from a whole key.
    Bytes key(keySize + 1);
    // With 33 bytes asked for, a 32-byte file yields 32 and passes, while a 40-byte file yields 33
    // and is refused.
    const std::size_t total = readUpTo(fd, key.data(), key.size());
    ::close(fd);
    if (total != keySize)
        return std::nullopt;
    key.resize(keySize);
    return key;
}

// The key is written in full under a private name and then linked into place, so a second
// process never reads a half-written key and the first key made wins.
bool createKeyFile(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent and belongs in the current directory, so there is nothing to
    // create.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return false;
    }
    Bytes key(keySize);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return false;
    // The temporary file shares the key's folder because a hard link cannot cross file systems.
    // mkstemp overwrites the six X's in this string, which then holds the real name.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                         writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link never replaces an existing file, unlike rename. EEXIST therefore means another process
    // linked its key first, which counts as success because the caller reads back whatever is
    // there.
    const bool linked =
        written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    return linked;
}

} // namespace

GcmDataProtector::GcmDataProtector(std::string keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{}

std::optional<Bytes> GcmDataProtector::loadOrCreateKey()
{
    std::lock_guard lock(m_mutex);
    if (m_keyFilePath.empty())
        return std::nullopt;
    if (std::optional<Bytes> key = readKeyFile(m_keyFilePath))
        return key;
    // A file that exists but holds no usable key is left alone, since a new key in its place would
    // make every blob sealed under the old one unreadable.
    if (std::filesystem::exists(m_keyFilePath) || !createKeyFile(m_keyFilePath))
        return std::nullopt;
    // The key is read back because the one in place may be another process's.
    return readKeyFile(m_keyFilePath);
}

ProtectionResult GcmDataProtector::protect(const Bytes &plain)
{
    if (plain.empty())
        return {{}, ProtectionError::emptyInput};
    const std::optional<Bytes> key = loadOrCreateKey();
    if (!key)
        return {{}, ProtectionError::systemFailure};

    // GCM cipher text is as long as the plain text: 10 bytes give 5 + 12 + 10 + 16 = 43, with the
    // nonce at 5, the cipher text at 17 and the tag at 27.
    Bytes blob(header.size() + nonceSize + plain.size() + tagSize);
    std::copy(header.begin(), header.end(), blob.begin());
    std::uint8_t *nonce = blob.data() + header.size();
    std::uint8_t *cipherText = nonce + nonceSize;
    std::uint8_t *tag = cipherText + plain.size();
    // Each blob needs a fresh nonce, as repeating one under the same key breaks GCM's secrecy and
    // its authentication.
    if (RAND_bytes(nonce, nonceSize) != 1)
        return {{}, ProtectionError::systemFailure};

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    // The order is fixed: key and nonce, the header with a null output so that it is authenticated
    // but not encrypted, the plain text, and the tag only after the final call.
    const bool sealed =
        context &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, header.data(), header.size()) == 1 &&
        EVP_EncryptUpdate(context.get(), cipherText, &length, plain.data(),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag) == 1;
    if (!sealed)
        return {{}, ProtectionError::systemFailure};
    return {std::move(blob), ProtectionError::none};
}

bool GcmDataProtector::hasProtectedShape(const Bytes &bytes) const
{
    // The smallest accepted size is 33 bytes, and testing it first keeps the header comparison
    // within the buffer. No key is used, so a match does not mean that the blob will open.
    return bytes.size() >= header.size() + nonceSize + tagSize &&
           std::equal(header.begin(), header.end(), bytes.begin());
}

ProtectionResult GcmDataProtector::unprotect(const Bytes &protectedBytes)
{
    if (protectedBytes.empty())
        return {{}, ProtectionError::emptyInput};
    // This must come before the size subtraction below, which would wrap around on a shorter
    // input.
    if (!hasProtectedShape(protectedBytes))
        return {{}, ProtectionError::systemFailure};
    const std::optional<Bytes> key = loadOrCreateKey();
    if (!key)
        return {{}, ProtectionError::systemFailure};

    const std::uint8_t *nonce = protectedBytes.data() + header.size();
    const std::uint8_t *cipherText = nonce + nonceSize;
    const std::size_t cipherSize = protectedBytes.size() - header.size() - nonceSize - tagSize;
    Bytes tag(cipherText + cipherSize, cipherText + cipherSize + tagSize);
    Bytes plain(cipherSize + 16);

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // Decryption writes plain text before it is authenticated. Only the final call compares the
    // tag, so the tag is set before it and the buffer is dropped unless that call succeeds.
    const bool opened =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, header.data(), header.size()) == 1 &&
        EVP_DecryptUpdate(context.get(), plain.data(), &length, cipherText,
                          static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &finalLength) == 1;
    if (!opened)
        return {{}, ProtectionError::systemFailure};
    // Trims the spare room: a 43-byte blob decrypts into a 26-byte buffer and leaves 10.
    plain.resize(static_cast<std::size_t>(length + finalLength));
    return {std::move(plain), ProtectionError::none};
}

} // namespace kavnir::platform
