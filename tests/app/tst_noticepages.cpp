#include "../platform/fakeplatform.h"
#include "account/noticepage.h"
#include "app/launchershutdown.h"
#include "common/programexit.h"
#include "controller/launchercontroller.h"
#include "controller/noticepagestate.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "standinnoticesite.h"
#include "ui/embeddedbrowser.h"
#include "ui/embeddedbrowserlifetime.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;

namespace {

// Whatever the program hands to the desktop through Qt is written down here instead.
class DesktopHandOffs : public QObject
{
    Q_OBJECT

public:
    static inline const QStringList schemes{u"https"_qs,      u"http"_qs,
                                            u"file"_qs,       u"data"_qs,
                                            u"javascript"_qs, u"kavnir-standin-test"_qs};

    DesktopHandOffs()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "record");
    }
    ~DesktopHandOffs() override
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public Q_SLOTS:
    void record(const QUrl &url) { urls.append(url); }
};

} // namespace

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

    // The tab's browser view once its page is loaded.
    static QQuickItem *loadedBrowser(const LoadedMainWindow &main, const QString &pageKey)
    {
        NoticePageState *page = pageOf(main, pageKey);
        if (!page || !QTest::qWaitFor([page] { return page->isWebReady(); }, 20000))
            return nullptr;
        QObject *loader = main.findByViewKey(pageKey + u"-web"_qs);
        auto *browser = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        const bool loaded =
            browser && QTest::qWaitFor(
                           [browser] {
                               return !browser->property("loading").toBool() &&
                                      browser->property("loadProgress").toInt() == 100 &&
                                      !browser->property("title").toString().isEmpty();
                           },
                           30000);
        return loaded ? browser : nullptr;
    }

    // A click at a point of the page, as the member's mouse would make it.
    static void clickIn(QQuickItem *browser, QPoint spot)
    {
        QTest::mouseClick(browser->window(), Qt::LeftButton, {},
                          browser->mapToScene(QPointF(spot)).toPoint());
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
        saveScreenshot(main.window(), u"notices-tab.png"_qs);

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

    // The notices tab has no address bar: a link that leads away from the service's site
    // leaves the tab on its page. Only a link to another https site reaches the member's
    // browser; nothing else ever reaches it or the desktop.
    void linksThatLeaveTheSiteKeepTheTabOnItsPage()
    {
        FakeShellOpener shell;
        platform::Services services = platform::nativeServices();
        services.shellOpener = &shell;
        const platform::ScopedServicesOverride useShell(services);
        DesktopHandOffs desktop;
        StandinFixture fixture(oneSeatState());
        StandinNoticeSite site(fixture);
        LoadedMainWindow main;
        openTab(main, 1, u"notices-page"_qs);
        QQuickItem *browser = loadedBrowser(main, u"notices-page"_qs);
        QVERIFY(browser);
        const QUrl page = browser->property("url").toUrl();
        const qsizetype loads = site.requests().size();

        // The link to another site also tells when the browser has taken each click.
        const std::string elsewhere = StandinNoticeSite::elsewhereLink().href.toStdString();
        std::vector<std::string> expected;
        const auto clickElsewhere = [&] {
            clickIn(browser, StandinNoticeSite::elsewhereLink().spot);
            expected.push_back(elsewhere);
            QTRY_COMPARE_WITH_TIMEOUT(shell.opened, expected, 10000);
        };
        clickElsewhere();
        for (const StandinNoticeLink &link : StandinNoticeSite::awayLinks()) {
            clickIn(browser, link.spot);
            clickElsewhere();
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(link.kind));
            QCOMPARE(browser->property("url").toUrl(), page);
        }
        // Nothing else was opened in the meantime, nor loaded in the tab.
        QTest::qWait(300);
        QCOMPARE(shell.opened, expected);
        QVERIFY(shell.browsed.empty());
        QCOMPARE(desktop.urls, QList<QUrl>());
        QCOMPARE(browser->property("url").toUrl(), page);
        QCOMPARE(browser->property("title").toString(), StandinNoticeSite::noticesTitle());
        QCOMPARE(site.requests().size(), loads);
        QVERIFY(toastTexts(controllerOf(main)).isEmpty());

        // When the member's browser cannot be started, the member is told.
        shell.opens = false;
        shell.browses = false;
        clickIn(browser, StandinNoticeSite::elsewhereLink().spot);
        QTRY_COMPARE_WITH_TIMEOUT(
            toastTexts(controllerOf(main)),
            QStringList{u"링크를 브라우저에서 열지 못했습니다.\n잠시 후 다시 시도해 주세요."_qs},
            10000);
        QCOMPARE(browser->property("url").toUrl(), page);
    }

    // Last: it lets go of the browser for the rest of this process. The program's way out
    // unloads both tabs' browser views while the window and its engine still live, and
    // only then leaves the event loop; a quit of the window system takes the same way.
    void theWayOutUnloadsTheBrowserViewsFirst()
    {
        StandinFixture fixture(oneSeatState());
        StandinNoticeSite site(fixture);
        LoadedMainWindow main;
        QVERIFY(loadedBrowser(main, u"notices-page"_qs));
        QVERIFY(loadedBrowser(main, u"features-page"_qs));
        QCOMPARE(EmbeddedBrowserLifetime::instance()->liveViews(), 2);

        LauncherShutdown shutdown(*QCoreApplication::instance());
        QSignalSpy done(&shutdown, &LauncherShutdown::done);
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(EmbeddedBrowserLifetime::instance()->liveViews(), 0);
        QVERIFY(main.window());
        QVERIFY(!pageOf(main, u"notices-page"_qs)->isWebActive());
        QCOMPARE(shutdown.exitCode(), 0);
        // A later request changes nothing.
        requestProgramExit(3);
        QCOMPARE(shutdown.exitCode(), 0);
        QCOMPARE(done.size(), 1);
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
