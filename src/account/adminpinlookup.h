#pragma once

#include "account/admintestconsolerules.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

namespace kavnir {

struct AdminPinLookup
{
    // The request ran into its deadline; `answer` is then empty.
    bool timedOut = false;
    // The HTTP client's own failure, when no reply came.
    QString transportError;
    AdminPinAnswer answer;
};

// Asks the service for the pairing PIN of the seat at `address` with the admin password.
QCoro::Task<AdminPinLookup> lookUpSeatPin(QString address, QString password,
                                          std::chrono::milliseconds deadline);

} // namespace kavnir
