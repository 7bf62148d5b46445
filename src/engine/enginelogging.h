#pragma once

#include <QLoggingCategory>

namespace kavnir {

// The streaming engine supervisor's area: the connector, its failures and their reports.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

} // namespace kavnir
