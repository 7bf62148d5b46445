#pragma once

#include "service/formfields.h"
#include "service/servicesession.h"
#include "service/transportresult.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kavnir {

// True only at the staff level with the test-mode marker folder on the Desktop.
QCoro::Task<bool> checkTestAdmissionMode();

// The body of a session operation: the common fields in their fixed order, the
// operation's own fields, then the identity fields and the password where they belong.
FormFields buildSessionForm(const ServiceSession &session, const FormFields &operationFields,
                            const QString &macAddress, bool testAdmission);

// The body of a wait-queue operation: the common fields plus `wait_queue_schema`, no
// device or owner fields, the password only when asked for.
FormFields buildWaitQueueForm(const ServiceSession &session, const FormFields &operationFields,
                              const QString &macAddress, bool testAdmission, bool withPassword);

// A reply body as text: the charset the Content-Type names; UTF-8 for JSON without
// one; Latin-1 for anything else.
QString decodeReplyBody(const QByteArray &contentType, const QByteArray &body);

// One session operation on `api_session.php`. `fields` holds `op` and the operation's
// own fields; the whole exchange must finish within `timeout` (default: the table's
// 12 s). Records the server clock offset on the session.
QCoro::Task<TransportResult> postSessionOp(std::shared_ptr<ServiceSession> session,
                                           FormFields fields,
                                           std::optional<std::chrono::milliseconds> timeout = {});

// One operation on `api_wait_queue.php`, always with the wait-queue time-out.
QCoro::Task<TransportResult> postWaitQueueOp(std::shared_ptr<ServiceSession> session,
                                             FormFields fields, bool withPassword);

} // namespace kavnir
