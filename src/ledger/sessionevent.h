#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

enum class SessionEventLevel { info, success, warning, error, system };

// One ledger entry; immutable once made.
struct SessionEvent
{
    qint64 sequence = 0;
    QDateTime time;
    QString category;
    QString title;
    QString detail;
    std::optional<int> code;
    SessionEventLevel level = SessionEventLevel::info;
};

} // namespace kavnir
