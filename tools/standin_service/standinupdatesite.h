#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

class StandinService;

// How the stand-in publishes the launcher: `version.txt` and the installer download.
struct StandinUpdateConfig
{
    enum class Installer
    {
        // The stand-in installer signed by the pinned publisher.
        signedByPublisher,
        // The same program signed by a certificate of another publisher.
        signedByOther,
        // Signed by a certificate in the publisher's name on a key that is not its own.
        signedByImpostor,
        // Signed by the publisher, then one byte of the program changed.
        tampered,
        // The program with no signature at all.
        unsigned_,
    };

    // The same version as the launcher's built-in one: nothing newer.
    QString publishedVersion = QStringLiteral("v260915c");
    // Served as `version.txt` instead of the file made from the fields above.
    std::optional<QByteArray> versionBody;
    // `version.txt` is answered only after this long, as by a service that hangs.
    std::chrono::milliseconds versionDelay{0};
    Installer installer = Installer::signedByPublisher;
    // Served instead of the stand-in installer.
    std::optional<QByteArray> installerBody;
    int installerStatus = 200;
    // Both files answer with this many redirects before the file itself, each hop to the
    // next address of the same file.
    int redirectHops = 0;
    // The scheme the redirects point to; the stand-in itself answers only https.
    QString redirectScheme = QStringLiteral("https");
    // Without a stated length the body ends when the connection closes.
    bool statesLength = true;
    // The body leaves in slices, so a progress bar has something to show.
    qsizetype sliceSize = 64 * 1024;
    std::chrono::milliseconds sliceInterval{15};
    // Closes the connection after this many body bytes.
    std::optional<qsizetype> cutAfter;
    // Stops sending after this many body bytes and keeps the connection open.
    std::optional<qsizetype> stallAfter;
};

// One GET the site answered.
struct StandinGet
{
    QString file;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;
};

// Serves `version.txt` and `download/kavnir_setup.exe` under the client path of
// `service`, whose lifetime it shares.
class StandinUpdateSite : public QObject
{
    Q_OBJECT

public:
    explicit StandinUpdateSite(StandinService &service);

    StandinUpdateConfig &config() { return m_config; }
    // Publishes "v260916a", newer than the built-in version.
    void publishNewerVersion();
    QUrl installerUrl() const;
    // The bytes the download would send for the configured installer.
    QByteArray installerBytes() const;
    const QList<StandinGet> &gets() const { return m_gets; }
    int count(const QString &file) const;

private:
    void record(const QString &file, const QHttpServerRequest &request);
    // Answers a redirect to the next hop when the request is not yet at the last one.
    bool redirected(const QString &file, const QHttpServerRequest &request,
                    QHttpServerResponder &responder) const;
    void serveVersion(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void writeVersion(QHttpServerResponder &responder) const;
    void serveInstaller(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QByteArray versionFile() const;

    StandinService &m_service;
    StandinUpdateConfig m_config;
    QList<StandinGet> m_gets;
};

} // namespace kavnir::standin
