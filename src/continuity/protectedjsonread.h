#pragma once

#include <QJsonObject>

namespace kavnir {

// A protected file read as far as its JSON object, before any record's own rules.
struct ProtectedJsonRead
{
    enum class Status
    {
        absent,
        valid,
        unreadable
    };

    Status status = Status::absent;
    QJsonObject object; // filled only when valid
};

} // namespace kavnir
