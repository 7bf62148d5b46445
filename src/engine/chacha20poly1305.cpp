/*
 * Encrypts a plaintext and authenticates it together with associated data through OpenSSL's EVP
 * interface. The order of calls is fixed: choose the cipher, set the nonce length, give key and
 * nonce, feed the associated data, feed the plaintext, finish, read the tag. A failing step throws
 * through fail(), so the caller never gets a partial result.
 */
#include "engine/chacha20poly1305.h"

#include "common/launchererror.h"

#include <openssl/evp.h>

#include <memory>

namespace kavnir {

namespace {

constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

// Lets the unique_ptr free the context on each way out, a throw included.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

[[noreturn]] void fail()
{
    throw LauncherError(u"접속 정보를 암호화하지 못했습니다."_qs);
}

} // namespace

AeadSealed sealChaCha20Poly1305(const QByteArray &key, const QByteArray &nonce,
                                const QByteArray &associatedData, const QByteArray &plaintext)
{
    // OpenSSL gets bare pointers without lengths, so a key shorter than 32 bytes would be read
    // past its end.
    if (key.size() != keySize || nonce.size() != nonceSize) {
        fail();
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // The first init only picks the cipher; the second passes null for it, which keeps that
    // choice, and sets key and nonce once the nonce length is known.
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1) {
        fail();
    }
    int written = 0;
    // The null output pointer marks these bytes as associated data, authenticated but not
    // encrypted. The call also sets written, which is why the ciphertext length is counted apart
    // in total.
    if (!associatedData.isEmpty() &&
        EVP_EncryptUpdate(context.get(), nullptr, &written, bytesOf(associatedData),
                          int(associatedData.size())) != 1) {
        fail();
    }
    AeadSealed sealed;
    // This cipher adds no padding, so the ciphertext is as long as the plaintext.
    sealed.ciphertext.resize(plaintext.size());
    auto *out = reinterpret_cast<unsigned char *>(sealed.ciphertext.data());
    int total = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(context.get(), out, &written, bytesOf(plaintext),
                              int(plaintext.size())) != 1) {
            fail();
        }
        total = written;
    }
    // Finishing adds no bytes here: for a 50-byte plaintext the check is 50 + 0 against 50.
    if (EVP_EncryptFinal_ex(context.get(), out + total, &written) != 1 ||
        total + written != plaintext.size()) {
        fail();
    }
    sealed.tag.resize(tagSize);
    // The tag can be read only after the final call has completed it.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, tagSize, sealed.tag.data()) !=
        1) {
        fail();
    }
    return sealed;
}

} // namespace kavnir
