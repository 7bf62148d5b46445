/*
 * Opens the sealed launch argument and turns it into a launch context, or into a short reason for
 * refusing it. The token is split and decoded, then decrypted with ChaCha20-Poly1305 with the
 * label as associated data, and the JSON is parsed only after the tag has matched. Each stage
 * relies on the one before: the cipher code takes bare pointers, so the nonce and tag lengths are
 * checked first.
 */
#include "standinlaunchcontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>

#include <memory>

namespace kavnir::standin {

namespace {

// Lets the unique_ptr below free the cipher context on each early return.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

LaunchContextOpening refused(const QString &why)
{
    return LaunchContextOpening{std::nullopt, why};
}

// Decodes unpadded base64url and insists that the text is the one encoding of its
// bytes, so that no character of the token can change without being noticed.
std::optional<QByteArray> decodeCanonical(const QString &text)
{
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray ascii = text.toLatin1();
    auto decoded =
        QByteArray::fromBase64Encoding(ascii, options | QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the bytes again catches spellings that decode alike. "QQ" and "QR" both begin with
    // the bits of 0x41, but that byte encodes only as "QQ", so "QR" is refused, and so is the
    // padded "QQ==".
    if (!decoded || decoded.decoded.toBase64(options) != ascii) {
        return std::nullopt;
    }
    return decoded.decoded;
}

// The key must hold 32 bytes, because the cipher reads that many from the pointer. The tag is
// taken by value because the call that sets it wants a writable pointer.
std::optional<QByteArray> openChaCha20Poly1305(const QByteArray &key, const QByteArray &nonce,
                                               const QByteArray &aad, const QByteArray &ciphertext,
                                               QByteArray tag)
{
    const auto bytes = [](const QByteArray &data) {
        return reinterpret_cast<const unsigned char *>(data.constData());
    };
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce handed over.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1) {
        return std::nullopt;
    }
    int written = 0;
    // With no output buffer the bytes count as associated data: they are authenticated but not
    // decrypted, so a different label makes the final tag check fail.
    if (EVP_DecryptUpdate(context.get(), nullptr, &written, bytes(aad), int(aad.size())) != 1) {
        return std::nullopt;
    }
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    int total = 0;
    if (!ciphertext.isEmpty()) {
        if (EVP_DecryptUpdate(context.get(), out, &written, bytes(ciphertext),
                              int(ciphertext.size())) != 1) {
            return std::nullopt;
        }
        total = written;
    }
    // The expected tag has to be set before the final call, which succeeds only if it matches.
    // Until then the plaintext is unverified, so it is not returned earlier.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, 16, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + total, &written) != 1) {
        return std::nullopt;
    }
    return plaintext;
}

bool isWholeNumber(const QJsonValue &value)
{
    // toInteger() gives 0 for a fraction, so 1.5 is compared with 0 and fails, while 3 equals 3.
    // The type test comes first because a string would give 0 on both sides and pass.
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

} // namespace

LaunchContextOpening openLaunchContext(const QString &argument, const QByteArray &key,
                                       const QByteArray &label, qint64 nowMs)
{
    static const QString prefix = u"--ctx="_qs;
    if (!argument.startsWith(prefix)) {
        return refused(u"argument is not --ctx="_qs);
    }
    const QStringList parts = argument.mid(prefix.size()).split(u'.');
    if (parts.size() != 4 || parts.at(0) != u"v1") {
        return refused(u"token shape"_qs);
    }
    const auto nonce = decodeCanonical(parts.at(1));
    const auto ciphertext = decodeCanonical(parts.at(2));
    const auto tag = decodeCanonical(parts.at(3));
    // An empty part survives the split and is caught here by its size. Unpadded, a 12-byte nonce
    // takes 16 characters and a 16-byte tag takes 22.
    if (!nonce || !ciphertext || !tag || nonce->size() != 12 || tag->size() != 16 ||
        ciphertext->isEmpty()) {
        return refused(u"token encoding"_qs);
    }
    const auto plaintext = openChaCha20Poly1305(key, *nonce, label, *ciphertext, *tag);
    if (!plaintext) {
        return refused(u"tag check failed"_qs);
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*plaintext, &parseError);
    const QJsonObject object = document.object();
    const QJsonValue args = object.value(u"args"_qs);
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        object.value(u"v"_qs) != QJsonValue(1) || !isWholeNumber(object.value(u"exp"_qs)) ||
        !args.isArray() || !object.value(u"owner_identity"_qs).isString() ||
        !object.value(u"reconnect_owner_check"_qs).isBool() ||
        !isWholeNumber(object.value(u"mouse_speed_absolute"_qs)) ||
        !isWholeNumber(object.value(u"mouse_speed_relative"_qs))) {
        return refused(u"document shape"_qs);
    }
    OpenedLaunchContext context;
    context.json = *plaintext;
    context.expiresAtMs = object.value(u"exp"_qs).toInteger();
    for (const QJsonValue &entry : args.toArray()) {
        if (!entry.isString()) {
            return refused(u"document shape"_qs);
        }
        context.optionList << entry.toString();
    }
    if (context.optionList.isEmpty()) {
        return refused(u"no options"_qs);
    }
    // The expiry moment itself still counts as valid: with exp 1000 the token opens at 1000 and is
    // refused at 1001.
    if (context.expiresAtMs < nowMs) {
        return refused(u"expired"_qs);
    }
    context.ownerIdentity = object.value(u"owner_identity"_qs).toString();
    context.ownerCheck = object.value(u"reconnect_owner_check"_qs).toBool();
    context.mouseSpeedAbsolute = int(object.value(u"mouse_speed_absolute"_qs).toInteger());
    context.mouseSpeedRelative = int(object.value(u"mouse_speed_relative"_qs).toInteger());
    return LaunchContextOpening{context, QString()};
}

} // namespace kavnir::standin
