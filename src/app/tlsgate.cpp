#include "app/tlsgate.h"

#include <QSslConfiguration>

namespace kavnir {

bool isTlsHardeningLaunch(int launchCount)
{
    return launchCount >= 0 && launchCount <= 49;
}

void hardenDefaultTls()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    QSslConfiguration::setDefaultConfiguration(config);
    // Unsafe legacy renegotiation needs no switch of ours: OpenSSL 3 refuses it unless
    // SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION is set, and neither Qt nor SSL_OP_ALL sets
    // it (nor SSL_OP_LEGACY_SERVER_CONNECT).
}

} // namespace kavnir
