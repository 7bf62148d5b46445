/*
 * Holds the progress, failure and reassignment values of the connection screen. The timers are
 * null until created, and their unique_ptr members make the struct movable but not copyable.
 */
#pragma once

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
    int reassignmentSeconds = 0;
    int attempt = 0;
    int elapsedSeconds = 0;
    int progressLimitSeconds = 45;
    int progressStep = 0;
    QString statusText = u"접속 준비 중..."_qs;
    int errorCode = 0;
    QString errorDetail;
    bool failureNotice = false;
};

} // namespace kavnir
