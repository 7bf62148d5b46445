#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

// The misbehaviours a seat's frame endpoint can play.
enum class StandinWatchFault
{
    none,
    badTag,           // the GCM tag does not authenticate
    wrongHeaderEcho,  // the nonce header names another request
    staleCaptureTime, // the picture was taken a minute ago
    oversize,         // a body above the largest frame
    denied,           // 403
    sessionEnded,     // 410
    retryHint,        // 429 with a retry-after
    serverError,      // 503: the capture is late
};

// One request as the seat saw it.
struct StandinWatchRequest
{
    QString grantId;
    bool signatureValid = false;
    bool detail = false;
    int width = 0;
    int height = 0;
    int quality = 0;
    QString capture;
    int status = 0;
};

// A seat computer's watch-frame endpoint: HTTPS on loopback with the stand-in's test
// certificate. It checks the signed request against the keys it holds, and answers the
// frame encrypted with AES-256-GCM under the HKDF key of the grant, as a seat does.
class StandinWatchFrame : public QObject
{
    Q_OBJECT

public:
    explicit StandinWatchFrame(QObject *parent = nullptr);
    ~StandinWatchFrame() override;

    bool listen(quint16 port = 0,
                const QString &certificateFile = QStringLiteral(KAVNIR_STANDIN_CERT_FILE),
                const QString &keyFile = QStringLiteral(KAVNIR_STANDIN_KEY_FILE));
    quint16 port() const { return m_port; }
    // https://127.0.0.1:<port>/kavnir/watch-frame
    QUrl frameUri() const;
    // SHA-1 fingerprint of the certificate it serves.
    QByteArray certificateSha1() const { return m_certificateSha1; }

    // The keys the seat holds, by grant id, and the client it serves.
    void addKey(const QString &grantId, const QByteArray &secret);
    void removeKey(const QString &grantId);
    void setClientId(const QString &clientId) { m_clientId = clientId; }
    // The backend the seat reports for a request of "auto".
    void setAutoBackend(const QString &backend) { m_autoBackend = backend; }
    void setJpeg(const QByteArray &jpeg) { m_jpeg = jpeg; }
    // The fault the next `times` requests receive (-1: every request).
    void setFault(StandinWatchFault fault, int times = -1);
    void setRetryAfter(const QByteArray &seconds) { m_retryAfter = seconds; }
    // Every answer leaves this much later, as from a slow seat.
    void setReplyDelay(std::chrono::milliseconds delay) { m_replyDelay = delay; }

    const QList<StandinWatchRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    struct Reply
    {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    Reply answer(const QHttpServerRequest &request);
    static void write(QHttpServerResponder &responder, const Reply &reply);
    StandinWatchFault takeFault();

    QHttpServer m_server;
    quint16 m_port = 0;
    QByteArray m_certificateSha1;
    QHash<QString, QByteArray> m_keys;
    QString m_clientId;
    QString m_autoBackend = QStringLiteral("dxgi");
    QByteArray m_jpeg;
    StandinWatchFault m_fault = StandinWatchFault::none;
    int m_faultTimes = 0;
    QByteArray m_retryAfter = "7";
    std::chrono::milliseconds m_replyDelay{0};
    QSet<QString> m_seenNonces;
    QList<StandinWatchRequest> m_requests;
};

} // namespace kavnir::standin
