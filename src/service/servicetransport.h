#pragma once

#include "service/formfields.h"
#include "service/servicesession.h"
#include "service/transportresult.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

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

// A reply to a form posted as it is: its HTTP status and its decoded body.
struct ServiceFormReply
{
    int httpStatus = 0;
    QString body;
};

// That reply, or a time-out or the HTTP client's own failure.
using ServiceFormResult = std::variant<ServiceFormReply, TransportFailure>;

// One form posted as it is, with no common fields, to a file under the service's client
// path: the account requests that do not go through the session transports. The whole
// exchange must finish within `timeout`; `timedOutText` describes a time-out. Any HTTP
// status is a reply; the caller decides what the body means.
QCoro::Task<ServiceFormResult> postServiceForm(QString fileName, FormFields body,
                                               std::chrono::milliseconds timeout,
                                               QString timedOutText);

// One operation on `api_wait_queue.php`, always with the wait-queue time-out.
QCoro::Task<TransportResult> postWaitQueueOp(std::shared_ptr<ServiceSession> session,
                                             FormFields fields, bool withPassword);

} // namespace kavnir
