/*
 * Builds a signed installer in memory: PEM files are read into OpenSSL buffers and parsed, the
 * certificate is re-encoded as DER, the program is signed, and the pieces are joined behind the
 * program. Smart pointers with OpenSSL deleters own the handles, so early returns release them. A
 * failed load, parse or signing gives an empty array, not an unsigned program.
 */
#include "standininstallersigner.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace kavnir::standin {

namespace {

struct X509Free
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

std::unique_ptr<BIO, BioFree> fileBio(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    BIO *bio = BIO_new(BIO_s_mem());
    // The memory BIO takes its own copy, so it can outlive `bytes`. A null result covers both an
    // unreadable file and a failed allocation.
    if (bio)
        BIO_write(bio, bytes.constData(), int(bytes.size()));
    return std::unique_ptr<BIO, BioFree>(bio);
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    // The shift runs 24, 16, 8, 0, so 258 becomes the bytes 0, 0, 1, 2.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

QByteArray derOf(X509 *certificate)
{
    // With a null output the call only measures the encoding.
    const int size = i2d_X509(certificate, nullptr);
    if (size <= 0)
        return {};
    QByteArray der(size, '\0');
    // The encoder advances the pointer it is given, so it gets this separate one.
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    i2d_X509(certificate, &out);
    return der;
}

QByteArray sign(const QByteArray &program, EVP_PKEY *key)
{
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    size_t size = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(program.constData());
    // The null buffer makes the signing call report only the largest size the signature can take.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, data, size_t(program.size())) != 1) {
        return {};
    }
    QByteArray signature(qsizetype(size), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       data, size_t(program.size())) != 1) {
        return {};
    }
    // The second call stores the real length, which some key types make shorter than the maximum;
    // the length written behind the program is taken from this trimmed array.
    signature.resize(qsizetype(size));
    return signature;
}

} // namespace

QByteArray signInstaller(const QByteArray &program, const QString &certificateFile,
                         const QString &keyFile)
{
    const auto certificateBio = fileBio(certificateFile);
    const auto keyBio = fileBio(keyFile);
    if (!certificateBio || !keyBio)
        return {};
    std::unique_ptr<X509, X509Free> certificate(
        PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!certificate || !key)
        return {};
    const QByteArray der = derOf(certificate.get());
    const QByteArray signature = sign(program, key.get());
    if (der.isEmpty() || signature.isEmpty())
        return {};
    // The last 16 bytes have a fixed layout, so a reader can work backwards: with a 900-byte
    // certificate and a 256-byte signature, the program ends 1172 bytes before the end. The
    // signature covers the program alone.
    return program + der + signature + bigEndian(quint32(der.size())) +
           bigEndian(quint32(signature.size())) + QByteArrayLiteral("KVNSIG01");
}

} // namespace kavnir::standin
