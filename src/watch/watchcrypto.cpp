/*
 * Wraps OpenSSL for the watch code: SHA-256 and HMAC-SHA256 as lowercase hex, HKDF-SHA256 key
 * derivation, and AES-256-GCM decryption. No function throws for an OpenSSL failure. The hashes
 * and the derivation report it as an empty result, which callers have to check for, while
 * decryption returns nullopt because an empty plaintext is a valid result. OpenSSL objects sit in
 * unique_ptrs, so that each early return frees them.
 */
#include "watch/watchcrypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

namespace kavnir {

namespace {

// Sizes in bytes: a 256-bit key, a 96-bit nonce and a 128-bit tag.
constexpr int aesKeySize = 32;
constexpr int gcmNonceSize = 12;
constexpr int gcmTagSize = 16;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

struct KdfFree
{
    void operator()(EVP_KDF *kdf) const { EVP_KDF_free(kdf); }
};

struct KdfContextFree
{
    void operator()(EVP_KDF_CTX *context) const { EVP_KDF_CTX_free(context); }
};

const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

QString sha256Hex(const QByteArray &data)
{
    // EVP_MAX_MD_SIZE fits any digest; size tells how much was written, here 32 bytes, so 64 hex
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &size, EVP_sha256(), nullptr) !=
        1) {
        return {};
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), size).toHex());
}

QString hmacSha256Hex(const QByteArray &key, const QByteArray &data)
{
    QByteArray mac(EVP_MAX_MD_SIZE, '\0');
    size_t size = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), size_t(key.size()),
                   bytesOf(data), size_t(data.size()),
                   reinterpret_cast<unsigned char *>(mac.data()), size_t(mac.size()), &size)) {
        return {};
    }
    // Cuts the buffer from its maximum to the 32 bytes written; otherwise the hex would include
    // the padding zeros.
    mac.resize(qsizetype(size));
    return QString::fromLatin1(mac.toHex());
}

// Runs extract and expand in one step. HKDF yields at most 255 blocks, with SHA-256 255 * 32 =
// 8160 bytes; a greater length fails and gives an empty array.
QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, const QByteArray &info,
                      int length)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return {};
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        return {};
    // An array, not a literal, because the parameter wants a writable char pointer. The size 0
    // passed with it makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    // OSSL_PARAM takes non-const pointers but only reads through them.
    OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(inputKey.data()),
                                          size_t(inputKey.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.data()),
                                          size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.data()),
                                          size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray key(length, '\0');
    if (EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char *>(key.data()),
                       size_t(key.size()), parameters) != 1) {
        return {};
    }
    return key;
}

std::optional<QByteArray> openAes256Gcm(const QByteArray &key, const QByteArray &nonce,
                                        const QByteArray &tag, const QByteArray &associatedData,
                                        const QByteArray &ciphertext)
{
    // OpenSSL takes raw pointers and would read past a short key or nonce, so the sizes are
    // checked first.
    if (key.size() != aesKeySize || nonce.size() != gcmNonceSize || tag.size() != gcmTagSize)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // The order matters: choose the cipher, then set the nonce length, and only then pass key and
    // nonce, which are read by those sizes.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, gcmNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1) {
        return std::nullopt;
    }
    int written = 0;
    // A null output buffer marks the input as associated data: it counts towards the tag but
    // yields no plaintext.
    if (!associatedData.isEmpty() &&
        EVP_DecryptUpdate(context.get(), nullptr, &written, bytesOf(associatedData),
                          int(associatedData.size())) != 1) {
        return std::nullopt;
    }
    QByteArray plain(ciphertext.size(), '\0');
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    // Counted apart from written, which the associated data has already set. With 20 bytes of it
    // and no ciphertext, written is 20 here but total stays 0.
    int total = 0;
    if (!ciphertext.isEmpty()) {
        if (EVP_DecryptUpdate(context.get(), out, &written, bytesOf(ciphertext),
                              int(ciphertext.size())) != 1) {
            return std::nullopt;
        }
        total = written;
    }
    // The control call takes a non-const pointer, so it gets a copy of the tag.
    QByteArray expectedTag = tag;
    // The final call compares the tag. Until it succeeds the decrypted bytes are unauthenticated,
    // which is why plain is not returned on any path before it.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, gcmTagSize, expectedTag.data()) !=
            1 ||
        EVP_DecryptFinal_ex(context.get(), out + total, &written) != 1) {
        return std::nullopt;
    }
    // GCM adds nothing in the final call: 100 bytes of ciphertext give total 100 and written 0.
    plain.resize(total + written);
    return plain;
}

} // namespace kavnir
