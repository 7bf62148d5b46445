/*
 * Chooses the host the service client talks to, and supplies the URLs, TLS settings and shared
 * network manager for its requests. Host values from the environment and the launcher setting pass
 * the same acceptance check, and the built-in host is the fallback. The loopback test decides both
 * where plain HTTP is allowed and where an extra CA may be added.
 */
#include "service/serviceendpoint.h"

#include "buildsettings.h"
#include "system/launchersettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslCertificate>

namespace kavnir {

namespace {

std::optional<QUrl> acceptableHost(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !isAcceptableServiceHost(url))
        return std::nullopt;
    return url;
}

// The guarded pointer becomes null when the manager is deleted, by closeServiceNetworkAccess or by
// its application parent, so the next use creates a new one.
QPointer<QNetworkAccessManager> &serviceManager()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literals and looks nothing up, so a name other than "localhost" gives a
    // null address even if it resolves to 127.0.0.1.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableServiceHost(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    return url.scheme() == u"http" && isLoopbackHost(url.host());
}

QUrl serviceHostUrl()
{
    // Being acceptable is not enough here: an HTTPS URL with a remote host is passed over too.
    if (const auto fromEnvironment = acceptableHost(qEnvironmentVariable(serviceHostEnvironment));
        fromEnvironment && isLoopbackHost(fromEnvironment->host())) {
        return *fromEnvironment;
    }
    if (const auto fromSetting =
            acceptableHost(readLauncherSetting(QString::fromUtf16(serviceHostSettingName)))) {
        return *fromSetting;
    }
    return QUrl(QString::fromLatin1(build::serviceHost));
}

QUrl serviceFileUrl(const QString &fileName)
{
    QUrl url = serviceHostUrl();
    // Replaces any path the configured host carries.
    url.setPath(u"/client/kavnirv4/"_qs + fileName);
    return url;
}

QSslConfiguration serviceSslConfiguration(const QUrl &url)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable(serviceCaFileEnvironment);
    if (!caFile.isEmpty() && isLoopbackHost(url.host())) {
        QFile file(caFile);
        // A CA file that cannot be opened leaves the default trust store alone.
        if (file.open(QIODevice::ReadOnly))
            configuration.addCaCertificates(QSslCertificate::fromData(file.readAll()));
    }
    return configuration;
}

QNetworkAccessManager *serviceNetworkAccess()
{
    QPointer<QNetworkAccessManager> &manager = serviceManager();
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects would move the member's credentials to a place nobody checked.
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return manager;
}

void closeServiceNetworkAccess()
{
    delete serviceManager().data();
}

} // namespace kavnir
