/*
 * Serves two notice pages and tells callers where on them to click. Link positions in the HTML and
 * the reported click points come from the same row constants and link table, so they move
 * together. Each request is logged first, then the page is built and answered at once or after the
 * configured delay. The routes hold a plain pointer to the site, so it must stay alive as long as
 * they can be called.
 */
#include "standinnoticesite.h"

#include "standinservice.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kavnir::standin {

namespace {

// The service's page style on the launcher's background; every link sits in a row of its
// own at a fixed place.
const QString pageStyle = QStringLiteral(
    "html,body{margin:0;padding:0;background:#050607;color:#F4F6F7;"
    "font-family:KavnirSans,'NanumGothic',sans-serif;font-size:15px;line-height:1.45}"
    "h2{position:absolute;left:24px;top:16px;margin:0;font-size:20px;color:#C7FF3D}"
    "p{position:absolute;left:24px;top:56px;margin:0;color:#C0C6CB}"
    "a{color:#65B7FF}"
    ".row{position:absolute;left:24px;width:480px;height:32px;line-height:32px;display:block}"
    "iframe{position:absolute;left:24px;width:480px;height:40px;border:1px solid #3B4248}");

// Row n starts at 96 + 44n pixels; rows are 32 pixels high, which leaves a gap of 12 before the
// next.
constexpr int firstRowTop = 96;
constexpr int rowPitch = 44;
// Repeats the left offset that `pageStyle` spells out for rows and the frame, so a change has to
// be made in both places.
constexpr int rowLeft = 24;
// A click lands well inside a row's text.
constexpr int clickInset = 20;
// Counted from the top of the frame's own document, not of the page.
constexpr int frameLinkTop = 4;

QPoint rowSpot(int row)
{
    // The added 16 is half the row height, which puts the click on the middle line: row 2 gives x
    // 44 and y 200.
    return {rowLeft + clickInset, firstRowTop + row * rowPitch + 16};
}

QString rowTop(int row)
{
    return QString::number(firstRowTop + row * rowPitch);
}

// Raw pointers let the table be constexpr. The first two are read as Latin-1, so only the label
// can hold Korean text.
struct AwayRow
{
    const char *kind;
    const char *href;
    const char16_t *label;
};

// In page order; the frame comes after these rows.
constexpr AwayRow awayRows[] = {
    {"plain http elsewhere", "http://elsewhere.invalid/kavnir-notice", u"다른 사이트 (http)"},
    {"file", "file:///etc/hostname", u"이 PC의 파일"},
    {"data", "data:text/html,%3Cp%3Estandin%3C/p%3E", u"데이터 주소"},
    {"script", "javascript:location.href='https://elsewhere.invalid/from-script'",
     u"스크립트 링크"},
    {"registered protocol", "kavnir-standin-test:open", u"다른 프로그램의 주소"},
};
// Entry i sits in row i + 1, because row 0 is the https link; the frame takes the row after the
// last entry.
constexpr int awayRowCount = int(std::size(awayRows));

QString frameLink()
{
    return QStringLiteral("https://elsewhere.invalid/from-frame");
}

QString escapedAttribute(QString text)
{
    // The ampersand goes first, or the ones brought in by the later replacements would be escaped
    // again. Single quotes stay as they are, so the result fits only attributes in double quotes.
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"));
}

QString linkRow(int row, const QString &href, const QString &text)
{
    // All values go into one arg call on purpose: the data address contains "%3C", and a chained
    // call would take its "%3" for the label's placeholder. The label is inserted unescaped, so it
    // must be plain text.
    return QStringLiteral("<a class=\"row\" style=\"top:%1px\" href=\"%2\">%3</a>")
        .arg(rowTop(row), escapedAttribute(href), text);
}

QString frameRow(int row)
{
    // A whole document that ends up inside the srcdoc attribute, so its quotes are escaped once
    // more below. The _top target makes the link navigate the whole page instead of the frame.
    const QString inner =
        QStringLiteral("<body style=\"margin:0;background:#111416;font-family:sans-serif\">"
                       "<a target=\"_top\" style=\"position:absolute;left:0;top:%1px;"
                       "width:470px;height:32px;line-height:32px;display:block;color:#65B7FF\" "
                       "href=\"%2\">프레임 안의 링크</a></body>")
            .arg(QString::number(frameLinkTop), frameLink());
    return QStringLiteral("<iframe style=\"top:%1px\" srcdoc=\"%2\"></iframe>")
        .arg(rowTop(row), escapedAttribute(inner));
}

QString noticesBody()
{
    // The row numbers given out here are repeated in `awayLinks`; a reordering has to change both
    // or the clicks land on the wrong link.
    QString body = QStringLiteral("<p>점검 안내와 새 소식을 알려 드립니다.</p>");
    body += linkRow(0, StandinNoticeSite::elsewhereLink().href, QStringLiteral("다른 사이트"));
    for (int i = 0; i < awayRowCount; ++i)
        body += linkRow(i + 1, QString::fromLatin1(awayRows[i].href),
                        QString::fromUtf16(awayRows[i].label));
    body += frameRow(awayRowCount + 1);
    return body;
}

QString featuresBody()
{
    return QStringLiteral("<p>원격 PC를 집에서 바로 이용하세요.</p>");
}

QByteArray pageHtml(const QString &title, const QString &body)
{
    // The title fills both %1 places. The body carries percent sequences from its links, so it too
    // must go in through a single arg call.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>%2</style></head><body><h2>%1</h2>%3</body></html>")
        .arg(title, pageStyle, body)
        .toUtf8();
}

void answer(QHttpServerResponder &responder, bool missing, const QByteArray &page)
{
    if (missing) {
        responder.write(QByteArrayLiteral("<h1>404</h1>"), "text/html",
                        QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    responder.write(page, "text/html; charset=utf-8");
}

} // namespace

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

StandinNoticeLink StandinNoticeSite::elsewhereLink()
{
    return {QStringLiteral("https elsewhere"), QStringLiteral("https://elsewhere.invalid/news"),
            rowSpot(0)};
}

QList<StandinNoticeLink> StandinNoticeSite::awayLinks()
{
    QList<StandinNoticeLink> links;
    for (int i = 0; i < awayRowCount; ++i)
        links.append({QString::fromLatin1(awayRows[i].kind), QString::fromLatin1(awayRows[i].href),
                      rowSpot(i + 1)});
    // Five entries put the frame in row 6, at 96 + 6 * 44 = 360. Its link is then clicked at x 45
    // and y 381, counting the border, the link's offset in the frame and half its height.
    const int frameTop = firstRowTop + (awayRowCount + 1) * rowPitch;
    // The frame's border is one pixel wide.
    links.append({QStringLiteral("frame aiming at the whole page"),
                  frameLink(),
                  {rowLeft + 1 + clickInset, frameTop + 1 + frameLinkTop + 16}});
    return links;
}

void StandinNoticeSite::serve(const QString &title, const QHttpServerRequest &request,
                              QHttpServerResponder &&responder)
{
    // Logged before the delay and the 404 choice, so requests that are answered late or refused
    // are counted too.
    m_requests.append(request.url());
    QByteArray userAgent;
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("user-agent", Qt::CaseInsensitive) == 0)
            userAgent = value;
    }
    // Appended even when the header is absent, as an empty entry, so both lists keep the same
    // length and index.
    m_userAgents.append(userAgent);
    // The title also selects the body, so the two titles must stay different.
    const QByteArray page =
        pageHtml(title, title == noticesTitle() ? noticesBody() : featuresBody());
    if (m_delay.count() <= 0) {
        answer(responder, m_missing, page);
        return;
    }
    // A responder can be moved but not copied, so it goes into shared storage that the timer's
    // lambda can hold. The socket is asked of `held` because `responder` has been emptied by the
    // move. The lambda copies the page and the missing flag, so later changes to the site do not
    // alter an answer already waiting.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QTcpSocket *socket = held->socket();
    // With the socket as context the answer is dropped when the client has gone.
    QTimer::singleShot(m_delay, socket,
                       [held, missing = m_missing, page] { answer(*held, missing, page); });
}

} // namespace kavnir::standin
