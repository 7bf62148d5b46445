/*
 * Answers the GET requests for the version text and the installer in whatever way the config asks.
 * Each request is recorded first, may then be turned into a redirect, and only after that gets its
 * real body. The version reply goes out in one write, at once or after a delay, while the
 * installer leaves through a SlicedBody that a timer drives. A reply that outlasts its handler
 * keeps the responder in a shared pointer and watches the socket through a QPointer, since the
 * client may leave at any time.
 */
#include "standinupdatesite.h"

#include "standinhttp.h"
#include "standininstallersigner.h"
#include "standinservice.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kavnir::standin {

namespace {

const QString versionFileName = QStringLiteral("version.txt");
const QString downloadFolder = QStringLiteral("download/");
const QString installerName = QStringLiteral("kavnir_setup.exe");
const QString hopKey = QStringLiteral("standin_hop");
// The program is padded to this size, so that the download passes the installer minimum
// and takes several slices.
constexpr qsizetype paddedProgramSize = 384 * 1024;

// An unreadable file gives an empty program without padding. A file of 100000 bytes gets 293216
// zero bytes to reach 393216; a file already that large is returned as it is.
QByteArray standinProgram()
{
    QFile file(QStringLiteral(KAVNIR_STANDIN_INSTALLER_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray program = file.readAll();
    if (program.size() < paddedProgramSize)
        program.append(QByteArray(paddedProgramSize - program.size(), '\0'));
    return program;
}

// Sends the body slice by slice; ends the exchange the way the config asks.
class SlicedBody : public QObject
{
public:
    // The slice size is raised to at least 1, because a slice of 0 would never move the offset and
    // the timer would fire without end.
    SlicedBody(std::shared_ptr<QHttpServerResponder> responder, QByteArray body,
               const StandinUpdateConfig &config, bool closeAtEnd, QObject *parent)
        : QObject(parent)
        , m_responder(std::move(responder))
        , m_socket(m_responder->socket())
        , m_body(std::move(body))
        , m_sliceSize(std::max<qsizetype>(1, config.sliceSize))
        , m_closeAtEnd(closeAtEnd)
        , m_stallAfter(config.stallAfter)
    {
        // A cut inside the body drops the rest and forces the close. A stated Content-Length was
        // written from the full body beforehand, so the client sees fewer bytes than promised. A
        // cut at or past the end changes nothing.
        if (config.cutAfter && *config.cutAfter < m_body.size()) {
            m_body.truncate(*config.cutAfter);
            m_closeAtEnd = true;
        }
        connect(&m_timer, &QTimer::timeout, this, [this] { sendNext(); });
        // The timer starts before the first slice is sent, so that sendNext can stop it again when
        // the body fits in one slice.
        m_timer.start(config.sliceInterval);
        sendNext();
    }

private:
    void sendNext()
    {
        // The socket was destroyed between two slices, so there is nobody left to send to.
        if (!m_socket) {
            deleteLater();
            return;
        }
        // With slices of 65536, a body of 150000 bytes reaches the offsets 65536, 131072 and
        // 150000. A stall after 100000 makes the second offset 100000, and the sending rests
        // there.
        qsizetype end = std::min(m_body.size(), m_sent + m_sliceSize);
        if (m_stallAfter)
            end = std::min(end, *m_stallAfter);
        // At offset 0 the body call is made even with no bytes to send, because it also ends the
        // header block; an empty body or a stall after 0 bytes still gives a complete head.
        if (end > m_sent || m_sent == 0)
            m_responder->writeBody(m_body.mid(m_sent, end - m_sent));
        m_sent = end;
        if (m_stallAfter && m_sent >= *m_stallAfter) {
            // Only the timer stops here. The object stays alive with its responder until the site
            // is destroyed, and the socket is left open.
            m_timer.stop();
            return;
        }
        if (m_sent < m_body.size())
            return;
        m_timer.stop();
        // disconnectFromHost lets the bytes already queued go out before the connection closes.
        if (m_closeAtEnd)
            m_socket->disconnectFromHost();
        deleteLater();
    }

    std::shared_ptr<QHttpServerResponder> m_responder;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_body;
    qsizetype m_sliceSize;
    bool m_closeAtEnd;
    std::optional<qsizetype> m_stallAfter;
    qsizetype m_sent = 0;
    QTimer m_timer;
};

} // namespace

StandinUpdateSite::StandinUpdateSite(StandinService &service)
    : QObject(&service)
    , m_service(service)
{
    service.routeGet(versionFileName,
                     [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                         serveVersion(request, std::move(responder));
                     });
    service.routeGet(downloadFolder + installerName,
                     [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                         serveInstaller(request, std::move(responder));
                     });
}

// Has no visible effect while versionBody is set, because that body replaces the generated file.
void StandinUpdateSite::publishNewerVersion()
{
    m_config.publishedVersion = QStringLiteral("v260916a");
}

// The path prefix is written out again in redirected, so the two must change together.
QUrl StandinUpdateSite::installerUrl() const
{
    QUrl url = m_service.baseUrl();
    url.setPath(QStringLiteral("/client/kavnirv4/") + downloadFolder + installerName);
    return url;
}

// Nothing is cached: the program is read and signed on each call, so a config change applies to
// the next download. A configured installerBody wins over the installer kind and is not signed
// here.
QByteArray StandinUpdateSite::installerBytes() const
{
    if (m_config.installerBody)
        return *m_config.installerBody;
    const QByteArray program = standinProgram();
    using Installer = StandinUpdateConfig::Installer;
    switch (m_config.installer) {
    case Installer::unsigned_:
        return program;
    case Installer::signedByOther:
        return signInstaller(program, QStringLiteral(KAVNIR_SIGNING_OTHER_CERT),
                             QStringLiteral(KAVNIR_SIGNING_OTHER_KEY));
    case Installer::signedByImpostor:
        return signInstaller(program, QStringLiteral(KAVNIR_SIGNING_IMPOSTOR_CERT),
                             QStringLiteral(KAVNIR_SIGNING_IMPOSTOR_KEY));
    case Installer::tampered: {
        QByteArray signedBytes =
            signInstaller(program, QStringLiteral(KAVNIR_SIGNING_PUBLISHER_CERT),
                          QStringLiteral(KAVNIR_SIGNING_PUBLISHER_KEY));
        // The change comes after signing, so the signature still covers the old byte. XOR with a
        // nonzero mask is certain to alter it; a padding byte 0x00 becomes 0x5A.
        signedBytes[program.size() - 1] = char(signedBytes[program.size() - 1] ^ 0x5A);
        return signedBytes;
    }
    // Leaves the switch for the publisher signature below.
    case Installer::signedByPublisher:
        break;
    }
    return signInstaller(program, QStringLiteral(KAVNIR_SIGNING_PUBLISHER_CERT),
                         QStringLiteral(KAVNIR_SIGNING_PUBLISHER_KEY));
}

// Counts exact matches of the recorded name, folder included. Redirected requests count too: with
// two redirect hops, a client that follows them adds 3 for one file.
int StandinUpdateSite::count(const QString &file) const
{
    int total = 0;
    for (const StandinGet &get : m_gets)
        total += get.file == file ? 1 : 0;
    return total;
}

void StandinUpdateSite::record(const QString &file, const QHttpServerRequest &request)
{
    StandinGet get{file, QUrlQuery(request.url()), {}};
    // Names are stored in lower case, so lookups must use lower case. When a header is repeated,
    // the last value stays.
    for (const auto &[name, value] : request.headers())
        get.headers.insert(name.toLower(), value);
    m_gets.append(get);
    // Emitted after the append, so a connected listener already finds this request in gets().
    Q_EMIT m_service.requestHandled(QStringLiteral("GET ") + file);
}

QByteArray StandinUpdateSite::versionFile() const
{
    if (m_config.versionBody)
        return *m_config.versionBody;
    // The link carries no hop number, so the installer's redirects count from 0 again.
    return "newver === " + m_config.publishedVersion.toUtf8() +
           "\r\nnewlink === " + installerUrl().toString(QUrl::FullyEncoded).toUtf8() + "\r\n";
}

// The hop number travels in the query, so no state is kept per client. With two hops, a plain
// request (0) is sent to hop 1, hop 1 to hop 2, and hop 2 gets the file. A true result means the
// reply is already written and the caller must not write another.
bool StandinUpdateSite::redirected(const QString &file, const QHttpServerRequest &request,
                                   QHttpServerResponder &responder) const
{
    // A missing or unreadable number converts to 0, the first hop.
    const int hop = QUrlQuery(request.url()).queryItemValue(hopKey).toInt();
    if (hop >= m_config.redirectHops)
        return false;
    QUrl next = m_service.baseUrl();
    next.setScheme(m_config.redirectScheme);
    next.setPath(QStringLiteral("/client/kavnirv4/") + file);
    // Replaces the whole query, so other parameters of the request do not reach the next hop.
    next.setQuery(hopKey + QLatin1Char('=') + QString::number(hop + 1));
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Found);
    responder.writeHeader("Location", next.toString(QUrl::FullyEncoded).toLatin1());
    responder.writeHeader("Content-Length", "0");
    responder.writeHeader("Date", httpDate());
    responder.writeBody(QByteArray());
    return true;
}

void StandinUpdateSite::serveVersion(const QHttpServerRequest &request,
                                     QHttpServerResponder &&responder)
{
    record(versionFileName, request);
    if (redirected(versionFileName, request, responder))
        return;
    if (m_config.versionDelay.count() <= 0) {
        writeVersion(responder);
        return;
    }
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    const QPointer<QTcpSocket> socket = held->socket();
    // The body is built when the timer fires, so a version published during the delay is the one
    // served. With the site as context, the call is dropped if the site is destroyed first.
    QTimer::singleShot(m_config.versionDelay, this, [this, held, socket] {
        if (socket) // else the client gave up meanwhile
            writeVersion(*held);
    });
}

void StandinUpdateSite::writeVersion(QHttpServerResponder &responder) const
{
    const QByteArray body = versionFile();
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeader("Content-Type", "text/plain; charset=utf-8");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Date", httpDate());
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeBody(body);
}

void StandinUpdateSite::serveInstaller(const QHttpServerRequest &request,
                                       QHttpServerResponder &&responder)
{
    record(downloadFolder + installerName, request);
    if (redirected(downloadFolder + installerName, request, responder))
        return;
    const QByteArray body = installerBytes();
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // Only the status line changes with installerStatus; the body follows whatever the code is.
    held->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(m_config.installerStatus));
    held->writeHeader("Content-Type", "application/octet-stream");
    held->writeHeader("Date", httpDate());
    held->writeHeader("Cache-Control", "no-store");
    if (m_config.statesLength)
        held->writeHeader("Content-Length", QByteArray::number(body.size()));
    else
        held->writeHeader("Connection", "close");
    // Without a stated length the close is the only mark of the body's end, hence the negated
    // flag. The object deletes itself once the body is sent, and the site as parent covers the
    // rest.
    new SlicedBody(held, body, m_config, !m_config.statesLength, this);
}

} // namespace kavnir::standin
