#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kavnir {

// The PC's MAC address as XX-XX-XX-XX-XX-XX, or empty when none qualifies. Computed
// once per run; every caller gets that one result.
QCoro::Task<QString> getClientMacAddress();
QString normalizeMacAddress(const QString &text);

} // namespace kavnir
