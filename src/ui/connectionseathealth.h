#pragma once

#include <QString>

namespace kavnir {

// The Korean line for a seat health the heartbeat reported.
QString describeSeatHealth(const QString &seatHealth);

} // namespace kavnir
