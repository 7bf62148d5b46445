#pragma once

#include <QList>
#include <QSslCertificate>
#include <QUrl>

namespace kavnir {

// Whether a page on `url` may be shown although the system's trust store rejected its
// certificate: only on a loopback host, only when the leaf of `chain` is signed by the
// test CA that the service client trusts there too (see serviceSslConfiguration), and
// only while the leaf is within its validity.
bool isTrustedLoopbackCertificate(const QUrl &url, const QList<QSslCertificate> &chain);

} // namespace kavnir
