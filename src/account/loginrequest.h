#pragma once

#include "service/formfields.h"
#include "service/servicetransport.h"

#include <QCoro/QCoroTask>

namespace kavnir {

// The login form in the order the service reads it. Carries none of the session
// transports' common fields.
FormFields buildLoginForm(const QString &memberId, const QString &password);

// Posts the login to `api_login_try.php` with the login time-out, so that a service that
// never answers cannot hold the login form for ever.
QCoro::Task<ServiceFormResult> sendLoginRequest(QString memberId, QString password);

} // namespace kavnir
