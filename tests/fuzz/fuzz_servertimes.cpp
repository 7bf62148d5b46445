// The times the service sends: ISO 8601 texts, epoch numbers and HTTP Date headers.

#include "common/isodatetime.h"
#include "common/launchererror.h"
#include "common/servertimestamp.h"
#include "fuzzsupport.h"
#include "service/httpdate.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

// A constant sending time, so the clock offset depends on the input alone.
constexpr qint64 sendMs = 1'781'000'000'000;

void checkServerTimestamp(const QJsonValue &value)
{
    try {
        const std::optional<QDateTime> time = parseServerTimestamp(value.toVariant());
        require(!time || writesBackTheSame(*time), "a service time writes back the same");
    } catch (const InvalidArgumentError &) {
        // A number past any instant a record can hold makes the reply malformed.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);
    const std::optional<QDateTime> iso = parseIsoDateTime(text);
    require(!iso || writesBackTheSame(*iso), "an ISO time writes back the same");
    require(!iso || hasNoControlCharacter(text), "an ISO time is one line");

    // The brackets let a bare value be parsed as JSON: 17 becomes [17]. Input such as 1,2 would
    // give two elements, and empty input none, so exactly one is required.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]");
    if (wrapped.isArray() && wrapped.array().size() == 1)
        checkServerTimestamp(wrapped.array().at(0));
    // The same input is also tried as a JSON string, which reaches the parser even when the bytes
    // are no JSON.
    checkServerTimestamp(QJsonValue(text));

    const std::optional<QDateTime> date = parseHttpDate(bytes);
    require(!date || date->isValid(), "an HTTP date is a valid time");
    // The two instants lie 400 ms apart, like the sending of a request and its answer. The limit
    // is 30 times 86,400,000 ms, in either direction.
    const auto offset = readClockOffset(bytes, sendMs, sendMs + 400);
    require(!offset || (offset->count() >= -2'592'000'000 && offset->count() <= 2'592'000'000),
            "a clock offset lies within 30 days");
    return 0;
}
