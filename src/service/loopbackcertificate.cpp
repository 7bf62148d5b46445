/*
 * Decides whether a loopback host's certificate may be accepted on the strength of a test
 * authority read from a file. isTrustedLoopbackCertificate checks the host and the leaf's dates,
 * then tries the authorities in turn with OpenSSL's issuer and signature tests; one match
 * suffices.
 */
#include "service/loopbackcertificate.h"

#include "service/serviceendpoint.h"

#include <QDateTime>
#include <QFile>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace kavnir {

namespace {

struct X509Deleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
using X509Pointer = std::unique_ptr<X509, X509Deleter>;

X509Pointer toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    // d2i_X509 moves the pointer it is given, hence a separate one; der must stay alive during the
    // call.
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Pointer(d2i_X509(nullptr, &data, der.size()));
}

QList<QSslCertificate> loopbackTestAuthorities()
{
    const QString caFile = qEnvironmentVariable(serviceCaFileEnvironment);
    // Without the variable or a readable file the list is empty, so no certificate is accepted.
    if (caFile.isEmpty())
        return {};
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.readAll());
}

bool isSignedBy(X509 *leaf, const QSslCertificate &authority)
{
    const X509Pointer issuer = toX509(authority);
    // X509_check_issued matches names and extensions without checking the signature, which
    // X509_verify does below.
    if (!issuer || X509_check_issued(issuer.get(), leaf) != X509_V_OK)
        return false;
    // Borrowed from issuer, so it is not freed and must not outlive it.
    EVP_PKEY *key = X509_get0_pubkey(issuer.get());
    return key && X509_verify(leaf, key) == 1;
}

} // namespace

bool isTrustedLoopbackCertificate(const QUrl &url, const QList<QSslCertificate> &chain)
{
    if (chain.isEmpty() || !isLoopbackHost(url.host()))
        return false;
    const QSslCertificate &leafCertificate = chain.first();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (leafCertificate.effectiveDate() > now || leafCertificate.expiryDate() < now)
        return false;
    const X509Pointer leaf = toX509(leafCertificate);
    if (!leaf)
        return false;
    for (const QSslCertificate &authority : loopbackTestAuthorities()) {
        if (isSignedBy(leaf.get(), authority))
            return true;
    }
    return false;
}

} // namespace kavnir
