#include "standinnoticesite.h"

#include "standinservice.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace kavnir::standin {

StandinNoticeSite::StandinNoticeSite(StandinService &service)
{
    service.routeGetPath(
        QStringLiteral("/client/notice111.html"),
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            serve(noticesTitle(), request, std::move(responder));
        });
    service.routeGetPath(
        QStringLiteral("/client/notice222.html"),
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            serve(featuresTitle(), request, std::move(responder));
        });
}

QString StandinNoticeSite::noticesTitle()
{
    return QStringLiteral("스탠드인 공지사항");
}

QString StandinNoticeSite::featuresTitle()
{
    return QStringLiteral("스탠드인 주요 기능");
}

void StandinNoticeSite::serve(const QString &title, const QHttpServerRequest &request,
                              QHttpServerResponder &&responder)
{
    m_requests.append(request.url());
    if (m_missing) {
        responder.write(QByteArrayLiteral("<h1>404</h1>"), "text/html",
                        QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                        "<title>%1</title></head><body><h2>%1</h2></body></html>")
                             .arg(title);
    responder.write(page.toUtf8(), "text/html; charset=utf-8");
}

} // namespace kavnir::standin
