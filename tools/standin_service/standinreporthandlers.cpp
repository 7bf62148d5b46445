/*
 * Accepts a client's error reports and answers them from one shared `StandinReportBook`. Each
 * handler passes its request to `record`, which logs it and tells whether its event key is a
 * repeat; `failure_report` also keeps a count per seat. The two operations that look up a session
 * refuse before recording, so a report for an unknown session leaves no trace in the book.
 */
#include "standinreporthandlers.h"

#include "standinservice.h"

#include <QJsonObject>

namespace kavnir::standin {

namespace {

constexpr int quarantineCount = 3;

QJsonObject sessionNotFound()
{
    return StandinService::refusal(QStringLiteral("SESSION_GONE"),
                                   QStringLiteral("세션을 찾을 수 없습니다."));
}

StandinSeatSession *memberSession(StandinService &service, const StandinRequest &request,
                                  const StandinMember &member)
{
    StandinSeatSession *session =
        service.state().seatSession(field(request, QStringLiteral("session_key")));
    return session && session->userId == member.userId ? session : nullptr;
}

QJsonObject recorded(bool repeat)
{
    return QJsonObject{{QStringLiteral("ok"), true},
                       {repeat ? QStringLiteral("duplicate") : QStringLiteral("recorded"), true}};
}

} // namespace

QStringList StandinReportBook::ops() const
{
    QStringList names;
    for (const StandinReport &report : m_reports)
        names.append(report.op());
    return names;
}

bool StandinReportBook::record(const StandinRequest &request)
{
    // The op is part of the key, so one event key under `failure_report` and `connection_error`
    // makes two distinct reports.
    const QString key = request.op() + u'|' + field(request, QStringLiteral("event_key"));
    const bool repeat = m_eventKeys.contains(key);
    m_eventKeys.insert(key);
    // Repeats are listed too, only flagged, so `ops` names them again.
    m_reports.append(StandinReport{request, repeat});
    return repeat;
}

int StandinReportBook::countForSeat(qsizetype seatIndex, int increment)
{
    // A seat without a count starts at 0, and an increment of 0 just reads the value.
    return m_seatCounts[seatIndex] += increment;
}

std::shared_ptr<StandinReportBook> installReportHandlers(StandinService &service)
{
    auto book = std::make_shared<StandinReportBook>();
    service.setSessionHandler(
        QStringLiteral("failure_report"),
        [book](StandinService &server, const StandinRequest &request, StandinMember &member) {
            const StandinSeatSession *session = memberSession(server, request, member);
            if (!session)
                return sessionNotFound();
            const bool repeat = book->record(request);
            // Three distinct reports give 1, 2 and 3, and the third is answered as quarantined; a
            // repeat adds 0. The count belongs to the seat, so reports from different sessions on
            // it add up.
            const int count = book->countForSeat(session->seatIndex, repeat ? 0 : 1);
            return QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("consecutive_count"), count},
                               {QStringLiteral("quarantined"), count >= quarantineCount}};
        });
    service.setSessionHandler(
        QStringLiteral("connection_error"),
        [book](StandinService &server, const StandinRequest &request, StandinMember &member) {
            if (!memberSession(server, request, member))
                return sessionNotFound();
            return recorded(book->record(request));
        });
    // Looks up no session, so the report is recorded whether or not one exists.
    service.setSessionHandler(QStringLiteral("connection_error_login"),
                              [book](StandinService &, const StandinRequest &request,
                                     StandinMember &) { return recorded(book->record(request)); });
    return book;
}

} // namespace kavnir::standin
