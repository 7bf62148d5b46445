/*
 * Checks which redirects an update request may follow, judged one hop at a time. A data row names
 * the address the request started from, the address it is sent to and the expected verdict; the
 * test body parses both into URLs and asks isAllowedUpdateRedirect. Nothing is sent, so the hosts
 * need not exist.
 */
#include "account/updaterequest.h"

#include <QTest>

using namespace kavnir;

class TestUpdateRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void redirectHopsStaySecure_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        const QString service = u"https://svc.example/client/kavnirv4/version.txt"_qs;
        const QString loopback = u"https://127.0.0.1:47443/client/kavnirv4/version.txt"_qs;
        QTest::newRow("https to another host")
            << service << u"https://cdn.example/v.txt"_qs << true;
        // QUrl lower-cases the scheme while parsing, so this hop reaches the check as https.
        QTest::newRow("scheme in capitals") << service << u"HTTPS://cdn.example/v.txt"_qs << true;
        QTest::newRow("plain http") << service << u"http://cdn.example/v.txt"_qs << false;
        QTest::newRow("ftp") << service << u"ftp://cdn.example/v.txt"_qs << false;
        QTest::newRow("file") << service << u"file:///etc/passwd"_qs << false;
        QTest::newRow("user information")
            << service << u"https://u:p@cdn.example/v.txt"_qs << false;
        // An https scheme is not enough by itself: with an empty authority there is no host to
        // judge.
        QTest::newRow("no host") << service << u"https:///v.txt"_qs << false;
        QTest::newRow("loopback to loopback")
            << loopback << u"https://localhost:1/v.txt"_qs << true;
        // The loopback request carries the stand-in's test CA, which no other host may use.
        QTest::newRow("loopback to elsewhere")
            << loopback << u"https://cdn.example/v.txt"_qs << false;
        // The loopback limit works in one direction: leaving loopback is refused, entering it from
        // another host is allowed.
        QTest::newRow("elsewhere to loopback")
            << service << u"https://127.0.0.1:1/v.txt"_qs << true;
    }

    void redirectHopsStaySecure()
    {
        QFETCH(QString, origin);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUpdateRedirect(QUrl(origin), QUrl(target)), allowed);
    }
};

QTEST_GUILESS_MAIN(TestUpdateRequest)
#include "tst_updaterequest.moc"
