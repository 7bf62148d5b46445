#include "account/noticepage.h"
#include "controller/noticepagestate.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "standinnoticesite.h"
#include "ui/embeddedbrowser.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;

// The notice tabs in the real window against the stand-in's pages. Built twice: once as
// the launcher runs, with the embedded browser prepared before the application object,
// and once without it, where the pages fall back to their own HTML view.
class TestNoticePages : public QObject
{
    Q_OBJECT

private:
    static NoticePageState *pageOf(const LoadedMainWindow &main, const QString &viewKey)
    {
        QObject *view = main.findByViewKey(viewKey);
        return view ? view->property("page").value<NoticePageState *>() : nullptr;
    }

    static void openTab(const LoadedMainWindow &main, int tab, const QString &pageKey)
    {
        click(itemOf(main.findByViewKey(u"sidebar-tab-"_qs + QString::number(tab))));
        QTRY_VERIFY(isShown(main.findByViewKey(pageKey)));
    }

    static QString fallbackHtml(const LoadedMainWindow &main, const QString &pageKey)
    {
        QObject *text = main.findByViewKey(pageKey + u"-html"_qs);
        return text && isShown(text) ? text->property("text").toString() : QString();
    }

    // Every address the stand-in was asked for carries its own load value.
    static void eachLoadWasFresh(const StandinNoticeSite &site, int atLeast)
    {
        QVERIFY(site.requests().size() >= atLeast);
        QSet<QString> values;
        for (const QUrl &url : site.requests()) {
            const QString value = QUrlQuery(url).queryItemValue(u"_kavnir_notice"_qs);
            QVERIFY2(!value.isEmpty(), qPrintable(url.toString()));
            values.insert(value);
        }
        QCOMPARE(values.size(), site.requests().size());
    }

    // Whether the browser's library is mapped into this process.
    static bool browserLoaded()
    {
        QFile maps(u"/proc/self/maps"_qs);
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }

private Q_SLOTS:
#ifdef KAVNIR_WITH_EMBEDDED_BROWSER
    void bothTabsShowTheirPageInTheEmbeddedBrowser()
    {
        // The browser costs the start more than the rest of the window: it comes with
        // the first page view, after the first frame.
        QVERIFY(!browserLoaded());
        StandinFixture fixture(oneSeatState());
        StandinNoticeSite site(fixture);
        LoadedMainWindow main;
        QVERIFY(main.window());

        openTab(main, 1, u"notices-page"_qs);
        NoticePageState *notices = pageOf(main, u"notices-page"_qs);
        QVERIFY(notices);
        QTRY_VERIFY_WITH_TIMEOUT(notices->isWebReady(), 20000);
        QVERIFY(browserLoaded());
        QVERIFY(!notices->isHtmlFallback());
        QVERIFY(NoticePageState::isWebEnvironmentReady());
        QObject *loader = main.findByViewKey(u"notices-page-web"_qs);
        QVERIFY(isShown(loader));
        QObject *browser = loader->property("item").value<QObject *>();
        QVERIFY(browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->property("title").toString(),
                                  StandinNoticeSite::noticesTitle(), 30000);
        QVERIFY(browser->property("url").toUrl().hasQuery());
        QVERIFY(!isShown(main.findByViewKey(u"notices-page-html"_qs)));

        openTab(main, 2, u"features-page"_qs);
        QObject *featuresLoader = main.findByViewKey(u"features-page-web"_qs);
        QVERIFY(featuresLoader);
        QObject *featuresBrowser = featuresLoader->property("item").value<QObject *>();
        QVERIFY(featuresBrowser);
        QTRY_COMPARE_WITH_TIMEOUT(featuresBrowser->property("title").toString(),
                                  StandinNoticeSite::featuresTitle(), 30000);
        QVERIFY(!isShown(loader));
        eachLoadWasFresh(site, 2);
    }
#else
    void withoutTheBrowserTheTabsShowTheFetchedHtml()
    {
        StandinFixture fixture(oneSeatState());
        StandinNoticeSite site(fixture);
        LoadedMainWindow main;
        QVERIFY(main.window());
        QVERIFY(!isEmbeddedBrowserPrepared());

        openTab(main, 1, u"notices-page"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(
            fallbackHtml(main, u"notices-page"_qs).contains(StandinNoticeSite::noticesTitle()),
            10000);
        NoticePageState *notices = pageOf(main, u"notices-page"_qs);
        QVERIFY(notices && notices->isHtmlFallback() && !notices->isWebReady());
        QVERIFY(!isShown(main.findByViewKey(u"notices-page-web"_qs)));
        saveScreenshot(main.window(), u"notices-fallback.png"_qs);

        openTab(main, 2, u"features-page"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(
            fallbackHtml(main, u"features-page"_qs).contains(StandinNoticeSite::featuresTitle()),
            10000);
        QVERIFY(fallbackHtml(main, u"notices-page"_qs).isEmpty());
        eachLoadWasFresh(site, 2);
        QVERIFY(!browserLoaded());
    }

    void aMissingPageShowsTheRedLine()
    {
        StandinFixture fixture(oneSeatState());
        StandinNoticeSite site(fixture);
        site.setMissing(true);
        LoadedMainWindow main;
        openTab(main, 1, u"notices-page"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(fallbackHtml(main, u"notices-page"_qs),
                                  QString::fromUtf8(noticeNotLoadedHtml), 10000);
    }

    void anUnreachableServiceShowsTheOtherRedLine()
    {
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        const QByteArray saved = qgetenv("KAVNIR_SERVICE_HOST");
        qputenv("KAVNIR_SERVICE_HOST", "https://127.0.0.1:" + QByteArray::number(closedPort));
        const auto restore = qScopeGuard([&saved] {
            if (saved.isNull())
                qunsetenv("KAVNIR_SERVICE_HOST");
            else
                qputenv("KAVNIR_SERVICE_HOST", saved);
        });
        LoadedMainWindow main;
        openTab(main, 2, u"features-page"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(fallbackHtml(main, u"features-page"_qs),
                                  QString::fromUtf8(noticeUnreachableHtml), 10000);
    }
#endif
};

#ifdef KAVNIR_WITH_EMBEDDED_BROWSER
int main(int argc, char *argv[])
{
    prepareEmbeddedBrowser();
    QGuiApplication app(argc, argv);
    TestNoticePages test;
    return QTest::qExec(&test, argc, argv);
}
#else
QTEST_MAIN(TestNoticePages)
#endif
#include "tst_noticepages.moc"
