#pragma once

#include "engine/supportcodeinfo.h"
#include "service/formfields.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace kavnir {

// What the service said about a black-screen or display-capture report: how often the
// seat failed that way (in a row, else today) and whether it took the seat out of use.
struct FailureReportResult
{
    bool ok = false;
    qint64 count = 0;
    bool quarantined = false;

    friend bool operator==(const FailureReportResult &, const FailureReportResult &) = default;
};

// Tells the service that the seat showed a black screen (4001) or could not capture its
// display (4002), so it can take a failing seat out of use. Only for those codes and a
// session the service created; best effort: any failure gives the empty result.
QCoro::Task<FailureReportResult> sendFailureReport(std::shared_ptr<ServiceSession> session,
                                                   QString detail, QString failureType,
                                                   int legacyCode);

// Records a failure with a legacy code 4000..4999 on the service, with its
// classification and the redacted session log; `connection_error_login` for a session
// the service never created. True when the service recorded it (now or before).
QCoro::Task<bool> reportConnectionError(std::shared_ptr<ServiceSession> session, QString detail,
                                        QString category, QString sessionLog, int legacyCode);

// The steps of the two reports. The field builders take the session's report key for
// the failure, making one the first time, so a repeated report is a safe repeat.
FormFields failureReportFields(ServiceSession &session, const QString &detail,
                               const QString &failureType, int legacyCode);
FailureReportResult readFailureReportReply(const QJsonObject &reply);
QString connectionErrorSignature(const SupportCodeInfo &info, const QString &category,
                                 int gameMode);
FormFields connectionErrorFields(ServiceSession &session, const QString &detail,
                                 const QString &category, const QString &sessionLog,
                                 int legacyCode);
bool connectionErrorRecorded(const QJsonObject &reply);
// Without NUL characters, trimmed, at most `limit` UTF-16 units and never half a
// surrogate pair.
QString boundedReportText(const QString &text, qsizetype limit);

} // namespace kavnir
