#pragma once

#include <QString>

#include <optional>

namespace kavnir {

// The outcome of one launch step. The message may hold a title and a detail line
// separated by "|"; the code is 0 on success, else 4004, 4005 or 4007.
struct EngineLaunchResult
{
    bool ok = false;
    QString message;
    std::optional<QString> connectorPath;
    int code = 0;
};

} // namespace kavnir
