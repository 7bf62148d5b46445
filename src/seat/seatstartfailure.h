#pragma once

#include "service/servicesession.h"

#include <QString>

namespace kavnir {

// The four-digit legacy code of a seat start's code (exact, case-sensitive).
int seatStartFailureCode(const QString &code);

// The customer text for the session's last start code; `message` is what the seat
// start answered, shown as it is for codes without a text of their own.
QString seatStartErrorText(const ServiceSession &session, const QString &message);

} // namespace kavnir
