#pragma once

#include "common/launchererror.h"

namespace kavnir {

// The service refused an end-reservation operation, or could not be reached: its code
// and the message the member reads.
class EndReservationError : public LauncherError
{
public:
    EndReservationError(QString code, const QString &message)
        : LauncherError(message)
        , m_code(std::move(code))
    {}

    const QString &code() const noexcept { return m_code; }
    QString typeName() const override { return u"EndReservationError"_qs; }

private:
    QString m_code;
};

} // namespace kavnir
