#pragma once

#include "account/autoupdateport.h"
#include "account/publishedversioncheck.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QUrl>

namespace kavnir {

// The launcher setting that holds the time of the last automatic update attempt.
inline constexpr char16_t lastAutoUpdateSettingName[] = u"마지막업데이트시간";

// True when `settingText`, trimmed, is an ISO-8601 time less than 5 minutes before or
// after `now`: the automatic path was tried too recently to try again.
bool isRecentAutoUpdateAttempt(const QString &settingText, const QDateTime &now);

// The folder `temp` beside the running executable.
QString defaultInstallerFolder();

// The start-up check, run once right after the first frame. Nothing newer: logins may
// start. A newer version: download it into `installerFolder` with the dialog, start it
// elevated and exit with code 0; every way the automatic path fails ends in the manual
// download. Stops as soon as the window is gone or another exit runs.
QCoro::Task<> runAutoUpdate(QPointer<AutoUpdatePort> port, PublishedVersionCheck check,
                            QString installerFolder);

// Tells the member why, opens `link` in the browser and exits with code 0.
QCoro::Task<> runManualDownload(QPointer<UpdateNoticePort> port, QString link, QString message);

// The login's answer to a newer version: a notice, then the homepage and exit with code 0.
QCoro::Task<> showUpdateRequiredAndExit(QPointer<UpdateNoticePort> port, QUrl homepage);
QCoro::Task<> showUpdateRequiredAndExit(QPointer<UpdateNoticePort> port);

} // namespace kavnir
