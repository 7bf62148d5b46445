#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace kavnir {

// The launcher setting that names the service host (scheme, host and optional port).
inline constexpr char16_t serviceHostSettingName[] = u"serviceHost";

// Development hooks, honoured only for a loopback host: the environment may point the
// launcher at a local stand-in and name the test CA that signed its certificate.
inline constexpr char serviceHostEnvironment[] = "KAVNIR_SERVICE_HOST";
inline constexpr char serviceCaFileEnvironment[] = "KAVNIR_SERVICE_CA_FILE";

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString &host);

// Whether a service host may be used: HTTPS anywhere, plain HTTP only on loopback.
bool isAcceptableServiceHost(const QUrl &url);

// The service host in use: the loopback environment hook, else the launcher setting,
// else the host built in. A value that is not acceptable is passed over.
QUrl serviceHostUrl();

// A file under the service's client path, e.g. "api_session.php".
QUrl serviceFileUrl(const QString &fileName);

// TLS for a request to `url`: the system's trust store with full peer and host name
// checks; for a loopback host also the CA named by the environment.
QSslConfiguration serviceSslConfiguration(const QUrl &url);

// The one network access manager of the service client, owned by the application.
QNetworkAccessManager *serviceNetworkAccess();
// Deletes it with its connections while the application still exists; the next use makes
// a new one. Connections left to the end of the process are closed after the TLS
// backend's own teardown.
void closeServiceNetworkAccess();

} // namespace kavnir
