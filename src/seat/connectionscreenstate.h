/*
 * Plain values behind the connection screen: the timers and progress of the running attempt, and
 * the notices left by failures, remote closes and server ends. The watchdog keeps its timers,
 * start time, elapsed seconds and limit here, so it has one set per seat.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <memory>

namespace kavnir {

struct ConnectionScreenState
{
    std::unique_ptr<QTimer> watchdogLimitTimer;
    std::unique_ptr<QTimer> watchdogTickTimer;
    std::unique_ptr<QTimer> reassignmentTimer;
    QString reassignmentText;
    // The session_key of the failed seat the retry must avoid; empty without a panel.
    QString reassignmentSessionKey;
    int reassignmentSeconds = 0;
    // A watchdog timer remembers the number it was started with and does nothing once this one
    // differs.
    int attempt = 0;
    int elapsedSeconds = 0;
    int progressLimitSeconds = 45;
    int progressStep = 0;
    QString statusText = u"접속 준비 중..."_qs;
    int errorCode = 0;
    QString errorDetail;
    bool failureNotice = false;

    bool connected = false;
    QString errorMessage;
    bool inquiryReceived = false;
    QDateTime watchdogStartTime;

    bool remoteClosedNotice = false;
    QDateTime remoteClosedTime;
    int remoteClosedCount = 0;
    int remoteClosedCode = 0;
    QString remoteClosedText;

    bool serverEndedNotice = false;
    QDateTime serverEndedTime;
    int serverEndedCode = 0;
    QString serverEndedText;
};

} // namespace kavnir
