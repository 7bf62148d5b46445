/*
 * Posts an address and an admin password as a form and turns the outcome into an AdminPinLookup.
 * One wait bounded by the deadline ends in a timeout, a transport error or an interpreted reply.
 */
#include "account/adminpinlookup.h"

#include "buildsettings.h"
#include "service/abortingreply.h"
#include "service/formfields.h"
#include "service/replywait.h"
#include "service/serviceendpoint.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace kavnir {

namespace {

using ReplyPointer = AbortingReplyPointer;

QNetworkRequest pinRequest()
{
    const QUrl url = serviceFileUrl(u"api_admin_pin.php"_qs);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Kavnir-Admin-Client", build::adminClientMarker);
    request.setSslConfiguration(serviceSslConfiguration(url));
    return request;
}

} // namespace

QCoro::Task<AdminPinLookup> lookUpSeatPin(QString address, QString password,
                                          std::chrono::milliseconds deadline)
{
    const FormFields fields{{u"target_ip"_qs, address}, {u"password"_qs, password}};
    ReplyPointer reply(serviceNetworkAccess()->post(pinRequest(), encodeFormBody(fields)));
    AdminPinLookup lookup;
    // An unfinished reply has no status either, so the deadline must be tested before the status.
    if (!co_await waitForReplyFinished(reply.get(), deadline)) {
        lookup.timedOut = true;
        co_return lookup;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came at all. An error status such as 401 is valid and goes on
    // below, so its body can still explain the refusal.
    if (!status.isValid()) {
        lookup.transportError = reply->errorString();
        co_return lookup;
    }
    lookup.answer = interpretAdminPinReply(status.toInt(), reply->readAll());
    co_return lookup;
}

} // namespace kavnir
