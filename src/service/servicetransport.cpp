/*
 * Posts forms to the service and turns each outcome into a JSON object, a decoded text reply or a
 * typed failure. Session and wait-queue operations first gather the MAC address and the test-mode
 * result, then build their form and go through one shared exchange; plain forms use only the
 * sending step below it. Session operations alone pass the program-exit gate and update the clock
 * offset. The session record is shared with its creator, so its state can change at every
 * suspension and the gate is asked again after waits.
 */
#include "service/servicetransport.h"

#include "buildsettings.h"
#include "common/anchoredpattern.h"
#include "common/clock.h"
#include "common/timings.h"
#include "service/httpdate.h"
#include "service/replywait.h"
#include "service/serviceendpoint.h"
#include "service/sessionoperations.h"
#include "system/macaddress.h"
#include "system/stafflevel.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QStringDecoder>

namespace kavnir {

namespace {

// The texts of one endpoint's failures.
struct EndpointTexts
{
    QString fileName;
    // The status number is appended directly, which is why these texts end in a space.
    QString httpPrefix;
    QString notAnObject;
    QString timedOut;
};

EndpointTexts sessionTexts()
{
    return {u"api_session.php"_qs, u"세션 API HTTP "_qs, u"세션 API JSON 객체 응답이 아닙니다."_qs,
            u"세션 API 응답 시간 초과"_qs};
}

EndpointTexts waitQueueTexts()
{
    return {u"api_wait_queue.php"_qs, u"접속 대기 API HTTP "_qs,
            u"접속 대기 API JSON 객체 응답이 아닙니다."_qs, u"접속 대기 API 응답 시간 초과"_qs};
}

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// An optional field that does not apply is left out, not sent empty. The order of the appends is
// the order of the fields in the body.
FormFields commonFields(const ServiceSession &session, bool waitQueue, const QString &macAddress,
                        bool testAdmission)
{
    FormFields fields{{u"dk"_qs, u"kavnir"_qs},
                      {u"userid"_qs, session.memberId},
                      {u"client_version"_qs, QString::fromLatin1(build::versionText)},
                      {u"stream_engine_capability"_qs, u"gd1"_qs},
                      {u"game_mode_schema"_qs, u"2"_qs}};
    if (waitQueue)
        fields.append({u"wait_queue_schema"_qs, u"1"_qs});
    if (testAdmission)
        fields.append({u"admission_test_mode"_qs, QString::fromLatin1(build::testModeCode)});
    if (!macAddress.isEmpty())
        fields.append({u"client_mac"_qs, macAddress});
    return fields;
}

void appendOperationFields(FormFields &body, const FormFields &operationFields)
{
    for (const auto &[key, value] : operationFields)
        setFormValue(body, key, value);
}

bool hasValidDeviceId(const QString &deviceId)
{
    static const AnchoredPattern form(u"[A-Za-z0-9_-]{32,128}"_qs);
    return form.matches(deviceId);
}

// Takes the operation from the form itself, so it works on the bare operation fields in
// postSessionOp as well as on the complete body in exchange. Without a pending program exit
// nothing is refused.
bool gateRefuses(const ServiceSession &session, const FormFields &fields)
{
    return session.programExit1Pending &&
           !sessionOperationPassesExitGate(formValue(fields, u"op"_qs));
}

TransportFailure gateFailure()
{
    return {TransportFailureKind::programExitPending, QString::fromUtf16(programExitPendingState)};
}

QCoro::Task<bool> testAdmissionFor(std::shared_ptr<ServiceSession> session)
{
    // The first operation starts the check and stores its shared result on the session; later
    // ones, including those that arrive while it runs, wait for the same result. A marker folder
    // added afterwards is therefore not noticed while that result is stored.
    if (!session->testModeResult)
        session->testModeResult = SharedResult<bool>::start(checkTestAdmissionMode());
    // A local copy, so the wait does not depend on the session's field staying unchanged.
    const SharedResult<bool> pending = *session->testModeResult;
    co_return co_await pending.result();
}

// The reply's status, when the service sent one. Qt files several statuses (400, 407,
// 418, ...) under error codes of its own that look like the client's own failures, so the
// status attribute decides, never the error code.
std::optional<int> replyStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// No status, or a success status whose body did not arrive whole: the HTTP client failed.
bool isClientFailure(const QNetworkReply &reply, std::optional<int> status)
{
    if (!status)
        return true;
    // A 404 is not a client failure even though Qt reports an error for it; a 200 whose connection
    // broke during the body is one.
    return *status >= 200 && *status <= 299 && reply.error() != QNetworkReply::NoError;
}

TransportFailure clientFailure(const QNetworkReply &reply)
{
    // The 0 stands where an httpStatus failure carries its status: this failure has no status to
    // act on.
    return {TransportFailureKind::network, reply.errorString(), 0, reply.error()};
}

std::optional<QByteArray> dateHeader(const QNetworkReply &reply)
{
    // Keeps a missing header apart from an empty one.
    if (!reply.hasRawHeader("Date"))
        return std::nullopt;
    return reply.rawHeader("Date");
}

TransportResult parseReplyObject(const QNetworkReply &reply, const QByteArray &body,
                                 const EndpointTexts &texts)
{
    const QString text =
        decodeReplyBody(reply.header(QNetworkRequest::ContentTypeHeader).toByteArray(), body);
    QJsonParseError error;
    // QJsonDocument reads UTF-8 only, so the body is first decoded by its declared charset and
    // then encoded again.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return TransportFailure{TransportFailureKind::format, error.errorString()};
    // An array such as [] is valid JSON but is still refused, because callers look up fields by
    // name.
    if (!document.isObject())
        return TransportFailure{TransportFailureKind::format, texts.notAnObject};
    return document.object();
}

QNetworkRequest formRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setSslConfiguration(serviceSslConfiguration(url));
    return request;
}

// Posts a form and waits for the whole reply; null when `timeout` ran out first (the
// request is then aborted, so a late reply is never read).
QCoro::Task<ReplyPointer> sendForm(QNetworkRequest request, QByteArray body,
                                   std::chrono::milliseconds timeout)
{
    ReplyPointer reply(serviceNetworkAccess()->post(request, body));
    const bool finished = co_await waitForReplyFinished(reply.get(), timeout);
    if (!finished) {
        reply->abort();
        co_return ReplyPointer();
    }
    co_return reply;
}

// Sends one form and turns the reply into an object or a failure. With `session`'s
// gate and clock offset when `gated` is set.
QCoro::Task<TransportResult> exchange(std::shared_ptr<ServiceSession> session, FormFields body,
                                      EndpointTexts texts, std::chrono::milliseconds timeout,
                                      bool gated)
{
    // The gate is asked twice here. postSessionOp has suspended since its own check, so an exit
    // may have been marked before the form is sent, and another may be marked while the reply is
    // on its way.
    const QNetworkRequest request = formRequest(serviceFileUrl(texts.fileName));
    // Taken before sending; together with the time after the reply it gives readClockOffset both
    // ends of the round trip.
    const qint64 sendMs = wallClockMsecsSinceEpoch();
    if (gated && gateRefuses(*session, body))
        co_return gateFailure();
    const ReplyPointer reply = co_await sendForm(request, encodeFormBody(body), timeout);
    if (!reply)
        co_return TransportFailure{TransportFailureKind::timeout, texts.timedOut};
    // The reply is dropped whole, before its date or body is read, so an operation overtaken by a
    // program exit cannot report success.
    if (gated && gateRefuses(*session, body))
        co_return gateFailure();

    const std::optional<int> status = replyStatus(*reply);
    // Comes before the failure checks, so the Date header of an error reply such as a 503 can also
    // set the offset. When no offset can be read, the earlier one stays.
    if (gated && status) {
        if (const auto offset =
                readClockOffset(dateHeader(*reply), sendMs, wallClockMsecsSinceEpoch())) {
            session->serverClockOffset = offset;
        }
    }
    // Also covers a missing status, so the status can be dereferenced from here on.
    if (isClientFailure(*reply, status))
        co_return clientFailure(*reply);
    // Redirects end up here as well: the shared manager does not follow them, so a 302 is a
    // failure with status 302.
    if (*status < 200 || *status > 299) {
        co_return TransportFailure{TransportFailureKind::httpStatus,
                                   texts.httpPrefix + QString::number(*status), *status};
    }
    co_return parseReplyObject(*reply, reply->readAll(), texts);
}

} // namespace

bool TransportResult::isOk() const
{
    // Only the JSON value true counts. A reply with "ok": 1 or "ok": "true", one without the key,
    // and a result that holds no reply are all not ok.
    return m_reply && m_reply->value(u"ok"_qs) == QJsonValue(true);
}

QCoro::Task<bool> checkTestAdmissionMode()
{
    // Below the staff level the marker is not looked for at all.
    if (!staffFlag())
        co_return false;
    // A lookup that throws counts as no test mode, so it cannot make the operation waiting for it
    // fail.
    try {
        co_return co_await hasTestModeMarker();
    } catch (...) {
        co_return false;
    }
}

FormFields buildSessionForm(const ServiceSession &session, const FormFields &operationFields,
                            const QString &macAddress, bool testAdmission)
{
    FormFields body = commonFields(session, false, macAddress, testAdmission);
    appendOperationFields(body, operationFields);
    // An id of the wrong form is left out silently; the operation is sent without it.
    if (hasValidDeviceId(session.deviceId))
        setFormValue(body, u"client_device_id"_qs, session.deviceId);
    // Generation 0, the record's default, means no owner claim. The three owner fields are sent
    // together or not at all.
    if (session.ownerGeneration > 0) {
        setFormValue(body, u"client_owner_schema"_qs, u"1"_qs);
        setFormValue(body, u"client_owner_generation"_qs, QString::number(session.ownerGeneration));
        setFormValue(body, u"client_owner_token"_qs, session.ownerToken);
    }
    // A form without an op is asked about as an empty operation name.
    if (sessionOperationCarriesPassword(formValue(operationFields, u"op"_qs).value_or(QString())))
        setFormValue(body, u"userpw"_qs, session.password);
    return body;
}

FormFields buildWaitQueueForm(const ServiceSession &session, const FormFields &operationFields,
                              const QString &macAddress, bool testAdmission, bool withPassword)
{
    FormFields body = commonFields(session, true, macAddress, testAdmission);
    appendOperationFields(body, operationFields);
    if (withPassword)
        setFormValue(body, u"userpw"_qs, session.password);
    return body;
}

QString decodeReplyBody(const QByteArray &contentType, const QByteArray &body)
{
    // With text/html; Charset="UTF-8" the second part matches regardless of case, the 8 characters
    // of charset= are cut off, and removing the quotes leaves UTF-8 for the decoder.
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        if (!parameter.toLower().startsWith("charset="))
            continue;
        QByteArray charset = parameter.mid(8).trimmed();
        // The length check keeps a single quote character from being taken as both the opening and
        // the closing one.
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
        // The first charset parameter decides. If Qt has no decoder for it, the body is read as
        // Latin-1, even for JSON.
        return QString::fromLatin1(body);
    }
    // The media type must match exactly, so a JSON variant such as application/problem+json
    // without a charset is read as Latin-1.
    if (mediaType == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

QCoro::Task<TransportResult> postSessionOp(std::shared_ptr<ServiceSession> session,
                                           FormFields fields,
                                           std::optional<std::chrono::milliseconds> timeout)
{
    // An early check that spares the lookups below when the operation would be refused anyway.
    if (gateRefuses(*session, fields))
        co_return gateFailure();
    const QString macAddress = co_await getClientMacAddress();
    const bool testAdmission = co_await testAdmissionFor(session);
    // Built after both waits, so the form carries the session's values as they are now, not as
    // they were at the call.
    FormFields body = buildSessionForm(*session, fields, macAddress, testAdmission);
    // The time limit starts with the sending of the form; the lookups above are not counted in it.
    co_return co_await exchange(session, std::move(body), sessionTexts(),
                                timeout.value_or(timings().sessionOpDefault), true);
}

QCoro::Task<ServiceFormResult> postServiceForm(QString fileName, FormFields body,
                                               std::chrono::milliseconds timeout,
                                               QString timedOutText)
{
    // No session is involved, so there is no exit gate and no clock offset, and the body is sent
    // with just the fields the caller gave.
    const QNetworkRequest request = formRequest(serviceFileUrl(fileName));
    const ReplyPointer reply = co_await sendForm(request, encodeFormBody(body), timeout);
    if (!reply)
        co_return TransportFailure{TransportFailureKind::timeout, timedOutText};
    const std::optional<int> status = replyStatus(*reply);
    if (isClientFailure(*reply, status))
        co_return clientFailure(*reply);
    // An error status such as 404 is returned as a reply with its text, unlike in exchange, where
    // it becomes a failure.
    co_return ServiceFormReply{
        *status, decodeReplyBody(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                                 reply->readAll())};
}

QCoro::Task<TransportResult> postWaitQueueOp(std::shared_ptr<ServiceSession> session,
                                             FormFields fields, bool withPassword)
{
    const QString macAddress = co_await getClientMacAddress();
    const bool testAdmission = co_await testAdmissionFor(session);
    FormFields body = buildWaitQueueForm(*session, fields, macAddress, testAdmission, withPassword);
    // Not gated: a pending program exit does not stop wait-queue operations, and their replies
    // leave the session's clock offset alone.
    co_return co_await exchange(session, std::move(body), waitQueueTexts(), timings().waitQueueOp,
                                false);
}

} // namespace kavnir
