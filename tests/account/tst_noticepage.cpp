/*
 * Tests the rules around the notice pages: the addresses they are loaded from, the extra query
 * value that makes every load's address new, which navigations may go ahead, and the HTML shown
 * for a plain HTTP reply. The functions are called directly with addresses, flags and bytes, so no
 * web view or network takes part. In the navigation table the top frame stays on the site of its
 * page, a clicked https link to another site is opened externally, and a sub-frame may load https
 * from elsewhere.
 */
#include "account/noticenavigation.h"
#include "account/noticepage.h"

#include <QTest>
#include <QUrlQuery>

using namespace kavnir;

Q_DECLARE_METATYPE(kavnir::NoticeNavigation)

class TestNoticePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressCarriesTheLoadValue_data()
    {
        QTest::addColumn<QUrl>("page");
        QTest::addColumn<QString>("expected");
        // The two-argument form takes the value from the caller, so the whole address can be
        // written out here; everyLoadGetsAFreshAddress uses the form that makes its own.
        QTest::newRow("plain page") << QUrl(u"https://svc.example/client/notice111.html"_qs)
                                    << u"https://svc.example/client/notice111.html"
                                       "?_kavnir_notice=1765900000123456"_qs;
        QTest::newRow("other keys stay in their order")
            << QUrl(u"https://svc.example/client/notice222.html?lang=ko&v=2"_qs)
            << u"https://svc.example/client/notice222.html?lang=ko&v=2"
               "&_kavnir_notice=1765900000123456"_qs;
        // The old value 5 is taken out and the new one goes to the end, so a=b moves to the front
        // and the key stands there once.
        QTest::newRow("an old value is replaced, not doubled")
            << QUrl(u"https://svc.example/client/notice111.html?_kavnir_notice=5&a=b"_qs)
            << u"https://svc.example/client/notice111.html?a=b&_kavnir_notice=1765900000123456"_qs;
        // The value belongs to the query, so it has to go in before the #; after it, it would be
        // part of the fragment and not be sent to the server.
        QTest::newRow("fragment kept")
            << QUrl(u"https://svc.example/client/notice111.html#top"_qs)
            << u"https://svc.example/client/notice111.html?_kavnir_notice=1765900000123456#top"_qs;
    }

    void addressCarriesTheLoadValue()
    {
        QFETCH(QUrl, page);
        QFETCH(QString, expected);
        QCOMPARE(noticePageAddress(page, 1765900000123456).toString(), expected);
    }

    void everyLoadGetsAFreshAddress()
    {
        const QUrl page(u"https://svc.example/client/notice111.html"_qs);
        QSet<QString> values;
        // The calls follow each other at once, so the values must differ even where hardly any
        // time has passed. The set drops duplicates: 50 values left means that none came twice.
        for (int i = 0; i < 50; ++i) {
            const QUrl address = noticePageAddress(page);
            const QString value = QUrlQuery(address).queryItemValue(u"_kavnir_notice"_qs);
            // toLongLong gives 0 for text that is not a number, so this also catches a missing or
            // non-numeric value.
            QVERIFY(value.toLongLong() > 1'600'000'000'000'000);
            values.insert(value);
        }
        QCOMPARE(values.size(), 50);
    }

    void navigationStaysOnTheServiceSite_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("topFrame");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<NoticeNavigation>("expected");
        const QString page = u"https://svc.example/client/notice111.html?_kavnir_notice=1"_qs;
        const QString loopback = u"http://127.0.0.1:47443/client/notice111.html"_qs;
        using N = NoticeNavigation;
        QTest::newRow("the page itself") << page << page << true << false << N::allow;
        // Upper case in the host and a written-out 443 change nothing: both addresses name the
        // same https site.
        QTest::newRow("another page of the site")
            << page << u"https://SVC.example:443/client/notice222.html"_qs << true << true
            << N::allow;
        // Plain http is allowed here because the page itself came over http from the same host and
        // port; the comparison is with the page, not with a fixed address.
        QTest::newRow("loopback stand-in on plain http")
            << loopback << u"http://127.0.0.1:47443/client/notice222.html"_qs << true << true
            << N::allow;
        // Another port makes it another site, so a clicked https link is opened externally and not
        // in the page.
        QTest::newRow("same host, other port")
            << page << u"https://svc.example:8443/client/x.html"_qs << true << true
            << N::openExternally;
        // The scheme differs from the page's, so it is not the same site, and without https it may
        // not be opened externally either.
        QTest::newRow("same host, plain http")
            << page << u"http://svc.example/client/x.html"_qs << true << true << N::refuse;
        // User information rules an address out even when host, scheme and port match the page.
        QTest::newRow("site with user information")
            << page << u"https://evil@svc.example/client/x.html"_qs << true << false << N::refuse;
        QTest::newRow("clicked https elsewhere")
            << page << u"https://elsewhere.example/news"_qs << true << true << N::openExternally;
        // What stands before the @ is only user information; the host is elsewhere.example, though
        // the address reads like the service's.
        QTest::newRow("clicked https with user information")
            << page << u"https://svc.example@elsewhere.example/"_qs << true << true << N::refuse;
        // The same target as the clicked link to elsewhere above. Without a click, as with a
        // script or a redirect, nothing may be opened externally.
        QTest::newRow("unclicked https elsewhere")
            << page << u"https://elsewhere.example/news"_qs << true << false << N::refuse;
        QTest::newRow("clicked plain http elsewhere")
            << page << u"http://elsewhere.example/"_qs << true << true << N::refuse;
        // A click is not enough: this row and the next three have schemes other than https and are
        // refused although clicked.
        QTest::newRow("file") << page << u"file:///C:/Windows/notepad.exe"_qs << true << true
                              << N::refuse;
        QTest::newRow("data") << page << u"data:text/html,<h1>x</h1>"_qs << true << true
                              << N::refuse;
        QTest::newRow("javascript")
            << page << u"javascript:alert(1)"_qs << true << true << N::refuse;
        QTest::newRow("registered protocol")
            << page << u"ms-settings:privacy"_qs << true << true << N::refuse;
        // A sub-frame needs neither a click nor the page's own site, so embedded https content
        // loads in place.
        QTest::newRow("sub-frame on https elsewhere")
            << page << u"https://video.example/embed/1"_qs << false << false << N::allow;
        QTest::newRow("sub-frame left empty")
            << page << u"about:blank"_qs << false << false << N::allow;
        QTest::newRow("sub-frame on plain http elsewhere")
            << page << u"http://video.example/embed/1"_qs << false << false << N::refuse;
        // Here the click is set, but in a sub-frame it does not open the way to another program.
        QTest::newRow("sub-frame on a registered protocol")
            << page << u"steam://run/1"_qs << false << true << N::refuse;
        QTest::newRow("sub-frame on a file")
            << page << u"file:///etc/passwd"_qs << false << false << N::refuse;
    }

    void navigationStaysOnTheServiceSite()
    {
        QFETCH(QString, page);
        QFETCH(QString, target);
        QFETCH(bool, topFrame);
        QFETCH(bool, clicked);
        QFETCH(NoticeNavigation, expected);
        QCOMPARE(decideNoticeNavigation(QUrl(page), QUrl(target), topFrame, clicked), expected);
    }

    void pagesLieUnderTheClientPath()
    {
        // The port is part of the host address passed in and has to survive when the path is
        // added.
        const QUrl host(u"https://svc.example:8443"_qs);
        QCOMPARE(noticesPageUrl(host).toString(),
                 u"https://svc.example:8443/client/notice111.html"_qs);
        QCOMPARE(featuresPageUrl(host).toString(),
                 u"https://svc.example:8443/client/notice222.html"_qs);
    }

    void fallbackHtmlByReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // EUC-KR bytes. As UTF-8 they would be invalid, because 0xb0 cannot begin a character, so
        // the row using them passes only if the charset of the content type is followed.
        const QByteArray euckrBody = QByteArrayLiteral("<p>\xb0\xf8\xc1\xf6</p>"); // 공지
        QTest::newRow("200 in UTF-8") << 200 << QByteArray("text/html; charset=utf-8")
                                      << QString(u"<p>공지</p>"_qs).toUtf8() << u"<p>공지</p>"_qs;
        QTest::newRow("200 in its declared charset")
            << 200 << QByteArray("text/html; charset=EUC-KR") << euckrBody << u"<p>공지</p>"_qs;
        // The service's own error body is not shown; the built-in text takes its place.
        QTest::newRow("404") << 404 << QByteArray("text/html") << QByteArray("<h1>404</h1>")
                             << QString::fromUtf8(noticeNotLoadedHtml);
        // A success status is not enough: 204 brings no page, so it is handled like the 404.
        QTest::newRow("204 is not the page")
            << 204 << QByteArray() << QByteArray() << QString::fromUtf8(noticeNotLoadedHtml);
        // The -1 is this table's mark for having no status at all, which leads to a different text
        // than a reply with the wrong status.
        QTest::newRow("never reached")
            << -1 << QByteArray() << QByteArray() << QString::fromUtf8(noticeUnreachableHtml);
    }

    void fallbackHtmlByReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The function takes an optional status while the column holds a plain int, so a negative
        // value is turned into an empty optional here.
        const std::optional<int> httpStatus =
            status < 0 ? std::nullopt : std::optional<int>(status);
        QCOMPARE(noticeHtmlForReply(httpStatus, contentType, body), expected);
    }
};

QTEST_GUILESS_MAIN(TestNoticePage)
#include "tst_noticepage.moc"
