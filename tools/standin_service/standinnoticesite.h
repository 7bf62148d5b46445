#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <chrono>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

class StandinService;

// A link on the notices page, drawn at a fixed place so that a test can click it.
struct StandinNoticeLink
{
    // What kind of place it leads to, for a test's messages.
    QString kind;
    QString href;
    // Where a click lands on it, in the page's own pixels.
    QPoint spot;
};

// The two notice pages the service publishes under `/client/`, each with a title and a
// heading that name it, in the service's dark page style, and a switch that makes both
// answer 404. The notices page also carries a link of every kind that leads away from the
// site: another https site, plain http, a file, data, a script, a protocol some program
// registered, and a frame whose link aims at the whole page.
class StandinNoticeSite
{
public:
    explicit StandinNoticeSite(StandinService &service);

    static QString noticesTitle();
    static QString featuresTitle();
    // The link to another https site, which belongs in the member's browser.
    static StandinNoticeLink elsewhereLink();
    // Every link of the notices page that must leave the tab where it is.
    static QList<StandinNoticeLink> awayLinks();

    void setMissing(bool missing) { m_missing = missing; }
    // Holds every page's answer back for this long, as a slow service would.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // Every page address asked for, with its query, in order.
    const QList<QUrl> &requests() const { return m_requests; }
    // The User-Agent of each of those requests: the embedded browser names itself there.
    const QList<QByteArray> &userAgents() const { return m_userAgents; }

private:
    void serve(const QString &title, const QHttpServerRequest &request,
               QHttpServerResponder &&responder);

    bool m_missing = false;
    std::chrono::milliseconds m_delay{0};
    QList<QUrl> m_requests;
    QList<QByteArray> m_userAgents;
};

} // namespace kavnir::standin
