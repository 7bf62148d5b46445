#pragma once

#include "common/sharedresult.h"
#include "service/endreservation.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

// One conversation with the service: the member's credentials, this computer's claim
// on a seat, the keys that make repeated requests safe, the seat session as the
// service last reported it, the program-exit state and the server clock offset. A
// plain record; its creator owns it and hands it to the transports as a shared
// pointer, so a reply in flight sees a program exit marked meanwhile.
struct ServiceSession
{
    QString memberId;
    QString password;
    int gameMode = 11;
    int preset = 7;
    std::optional<SharedResult<bool>> testModeResult;
    QString deviceId;
    QString ownerToken;
    qint64 ownerGeneration = 0;
    std::optional<QString> sessionKey;
    QString startRequestKey;
    QString readyEventKey;
    QMap<int, QString> failureReportKeys;
    QMap<QString, QString> connectionErrorKeys;
    std::optional<QString> exitEventKey;
    std::optional<QString> exitKind;
    int exitCode = 0;
    QString exitDetail;
    std::optional<SharedResult<bool>> endInFlight;
    bool endConfirmed = false;
    bool programExit1Pending = false;
    QString exitIntentTime;
    QString lastEndCode;
    QString lastEndPhase;
    int lastEndAttempt = 0;
    qint64 lastEndElapsedMs = 0;
    bool videoReady = false;
    bool billingSeen = false;
    bool billingJustStarted = false;
    bool billing = false;
    int paidParkSchema = 0;
    bool parkCleared = false;
    QString resumeEventKey;
    bool readySent = false;
    QString viewerState = u"connecting"_qs;
    QString seatHealth = u"checking"_qs;
    bool canReopen = false;
    QString watchGrantId;
    std::optional<std::chrono::milliseconds> serverClockOffset;
    QString shopName;
    QString shopCode;
    QString seatAddress;
    QString seatNumber;
    bool reassigned = false;
    QString lastStartCode;
    std::optional<int> resultCode;
    QString detailCode;
    QString startDiagnostics;
    QString exactSeatMessage;
    QString socketUrl;
    QString socketTicket;
    std::optional<EndReservation> endReservation;
};

ServiceSession initServiceSession(const QString &memberId, const QString &password,
                                  const QString &deviceId, qint64 ownerGeneration = 0,
                                  int gameMode = 11, int preset = 7,
                                  const QString &ownerToken = {});

// For a seat session that already exists on the service.
ServiceSession restoreServiceSession(const QString &memberId, const QString &password,
                                     const QString &sessionKey, const QString &deviceId,
                                     qint64 ownerGeneration, const QString &ownerToken);

// For re-claiming a seat after a crash: the saved start request key makes the claim a
// repeat of the original. Throws ServiceFormatError when the saved key is malformed.
ServiceSession initClaimRecoveryServiceSession(const QString &memberId, const QString &password,
                                               const QString &deviceId, int gameMode, int preset,
                                               const QString &savedStartRequestKey);

// A viewer state read from the service: trimmed, lower-cased, and "connecting" for
// anything this launcher does not know.
QString normalizeViewerState(const QString &text);

// Forgets that the session came back from a park: no later request names the resume.
void clearResumeMarkers(ServiceSession &session);

} // namespace kavnir
