#pragma once

#include "service/servicetransport.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <chrono>

namespace kavnir {

// The account pages' requests that are neither session operations nor forms: a GET of
// a file under the service's client path with a query, and a JSON body posted as it is.
// Both must finish within `timeout`; `timedOutText` describes a time-out. Any HTTP
// status is a reply; the caller decides what the body means.
QCoro::Task<ServiceFormResult> getServiceFile(QString fileName, QUrlQuery query,
                                              std::chrono::milliseconds timeout,
                                              QString timedOutText);
QCoro::Task<ServiceFormResult> postServiceJson(QString fileName, QByteArray json,
                                               std::chrono::milliseconds timeout,
                                               QString timedOutText);

} // namespace kavnir
