#pragma once

#include "standinrequest.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace kavnir::standin {

class StandinService;

// One failure report the stand-in accepted.
struct StandinReport
{
    StandinRequest request;
    // The event_key was seen before: the report was answered as a duplicate.
    bool repeat = false;

    QString op() const { return request.op(); }
    QString field(const QString &key) const { return standin::field(request, key); }
};

// The failure reports of `api_session.php` in the order they arrived, and what the
// service keeps to answer them: the event keys seen and the black-screen count per seat.
class StandinReportBook
{
public:
    const QList<StandinReport> &reports() const { return m_reports; }
    QStringList ops() const;

    // Records a report; answers whether its event_key was already known.
    bool record(const StandinRequest &request);
    // Distinct failure reports of the seat so far.
    int countForSeat(qsizetype seatIndex, int increment);

private:
    QList<StandinReport> m_reports;
    QSet<QString> m_eventKeys;
    QHash<qsizetype, int> m_seatCounts;
};

// `failure_report`, `connection_error` and `connection_error_login`. A seat with three
// failure reports is answered as quarantined.
std::shared_ptr<StandinReportBook> installReportHandlers(StandinService &service);

} // namespace kavnir::standin
