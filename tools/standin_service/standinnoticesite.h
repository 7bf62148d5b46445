#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

class StandinService;

// The two notice pages the service publishes under `/client/`, each with a title and a
// heading that name it, and a switch that makes both answer 404.
class StandinNoticeSite
{
public:
    explicit StandinNoticeSite(StandinService &service);

    static QString noticesTitle();
    static QString featuresTitle();

    void setMissing(bool missing) { m_missing = missing; }
    // Every page address asked for, with its query, in order.
    const QList<QUrl> &requests() const { return m_requests; }

private:
    void serve(const QString &title, const QHttpServerRequest &request,
               QHttpServerResponder &&responder);

    bool m_missing = false;
    QList<QUrl> m_requests;
};

} // namespace kavnir::standin
