/*
 * Gives out a rejected page's certificates as PEM texts, but only when the reported error is an
 * invalid certificate authority.
 */
#include "browsercertificates.h"

#include <QSslCertificate>

namespace kavnir {

QStringList BrowserCertificates::unknownIssuerChain(const QWebEngineCertificateError &error) const
{
    QStringList chain;
    if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid)
        return chain;
    // PEM is plain ASCII, so Latin-1 loses nothing.
    for (const QSslCertificate &certificate : error.certificateChain())
        chain += QString::fromLatin1(certificate.toPem());
    return chain;
}

} // namespace kavnir
