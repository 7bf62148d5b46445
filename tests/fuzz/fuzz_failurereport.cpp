// The replies of `failure_report` and `connection_error`.

#include "engine/failurereports.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

// A count is the whole number sent, or the decimal text sent; never wrapped.
bool isCountSent(qint64 count, const QJsonValue &sent)
{
    if (sent.isString()) {
        bool ok = false;
        return sent.toString().trimmed().toLongLong(&ok) == count && ok;
    }
    const std::optional<long double> number = exactNumber(sent);
    return number && static_cast<long double>(count) == *number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> reply = jsonObject(bytesOf(data, size));
    if (!reply)
        return 0;
    const FailureReportResult result = readFailureReportReply(*reply);
    require(result.count == 0 || isCountSent(result.count, reply->value(u"consecutive_count")) ||
                isCountSent(result.count, reply->value(u"daily_count")),
            "the count is one the service sent");
    connectionErrorRecorded(*reply);
    return 0;
}
