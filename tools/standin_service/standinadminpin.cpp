/*
 * Answers a POST to `api_admin_pin.php` with the PIN and base port of the seat at the requested
 * address. The checks run in a fixed order, client marker, password, then seat, and the first that
 * fails decides the reply. The constructor registers the route and makes the service the QObject
 * parent. Wrong passwords in a row are counted in m_failuresInARow, which refusalDelay() turns
 * into the wait before the refusal goes out.
 */
#include "standinadminpin.h"

#include "buildsettings.h"
#include "standinseathandlers.h"
#include "standinservice.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace kavnir::standin {

namespace {

QString formValue(const QByteArray &body, const QString &name)
{
    // A form writes a space as `+`, which QUrlQuery leaves alone, so it is replaced before
    // decoding; a real plus arrives as `%2B` and survives: `a+b%2Bc` gives `a b+c`.
    QUrlQuery query(QString::fromUtf8(body).replace(u'+', u' '));
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

void answer(QHttpServerResponder &responder, const QJsonObject &object,
            QHttpServerResponder::StatusCode status)
{
    responder.write(QJsonDocument(object), status);
}

} // namespace

StandinAdminPin::StandinAdminPin(StandinService &service)
    : QObject(&service)
    , m_service(service)
{
    service.routePost(QStringLiteral("api_admin_pin.php"),
                      [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                          serve(request, std::move(responder));
                      });
}

std::chrono::milliseconds StandinAdminPin::refusalDelay(int failures)
{
    if (failures <= 1)
        return std::chrono::milliseconds(0);
    // The first failure is answered at once; from the second on the wait doubles, 250, 500, 1000,
    // 2000 ms, and stays at 4000 ms from the sixth, since the shift is capped at 4.
    return std::chrono::milliseconds(std::min(250 << std::min(failures - 2, 4), 4000));
}

void StandinAdminPin::serve(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Counted ahead of the checks, so refused requests are look-ups too.
    ++m_lookups;
    using Status = QHttpServerResponder::StatusCode;
    if (request.value("X-Kavnir-Admin-Client") != QByteArray(build::adminClientMarker)) {
        answer(responder,
               StandinService::refusal(QStringLiteral("CLIENT_REFUSED"),
                                       QStringLiteral("허용되지 않은 클라이언트입니다.")),
               Status::Forbidden);
        return;
    }
    if (formValue(request.body(), QStringLiteral("password")) != developmentPassword()) {
        ++m_failuresInARow;
        // The responder can only be moved, while the timer's callback outlives this call, so
        // shared ownership keeps it until the wait is over.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        // The client may hang up during the wait; the guarded pointer then turns null and nothing
        // is written.
        QPointer<QTcpSocket> socket = held->socket();
        QTimer::singleShot(refusalDelay(m_failuresInARow), this, [held, socket] {
            if (socket)
                answer(*held,
                       StandinService::refusal(QStringLiteral("AUTH_FAILED"),
                                               QStringLiteral("관리자 암호가 올바르지 않습니다.")),
                       Status::Forbidden);
        });
        return;
    }
    m_failuresInARow = 0;
    const QString address = formValue(request.body(), QStringLiteral("target_ip"));
    for (const StandinSeat &seat : m_service.state().seats()) {
        if (seat.address != address)
            continue;
        answer(responder,
               QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("code"), QStringLiteral("OK")},
                           {QStringLiteral("msg"), QStringLiteral("PIN 조회 성공")},
                           {QStringLiteral("pin_enc"), scrambleForClient(seat.pin)},
                           {QStringLiteral("sunshine_port"), seat.basePort}},
               Status::Ok);
        return;
    }
    // An unknown address is refused in the body under HTTP 200, so a client has to read the body
    // to notice it.
    answer(responder,
           StandinService::refusal(QStringLiteral("SEAT_NOT_FOUND"),
                                   QStringLiteral("해당 IP의 좌석이 없습니다.")),
           Status::Ok);
}

} // namespace kavnir::standin
