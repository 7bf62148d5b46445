#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

namespace kavnir::standin {

// A misbehaviour the stand-in plays for one endpoint or operation, so that tests can
// drive the client's failure handling over a real socket.
struct StandinFault
{
    // Wait this long before answering.
    std::chrono::milliseconds delay{0};
    // Answer with this HTTP status instead of 200 (the body stays as it would be).
    int httpStatus = 0;
    // Answer with these bytes as the body, e.g. an HTML page or a JSON list.
    std::optional<QByteArray> body;
    QByteArray contentType = "application/json; charset=utf-8";
    // Close the connection without answering.
    bool dropConnection = false;
    // Move the Date header's clock by this much.
    std::chrono::milliseconds dateSkew{0};
    // Send this exact Date value instead; an empty value leaves the header out.
    std::optional<QByteArray> dateHeader;
    // How many requests the fault hits before it is used up; -1 for every request.
    int times = -1;
};

} // namespace kavnir::standin
