#include "account/autoupdateflow.h"
#include "launcherprocess.h"
#include "standinfixture.h"
#include "standinnoticesite.h"
#include "standinupdatesite.h"
#include "system/launchersettings.h"
#include "virtualdisplay.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

enum class ExitKind
{
    // The picture of the window, saved right after the first frame.
    screenshot,
    // The system asks the program to end while both notice pages are still loading.
    duringNoticeLoad,
    // The member logs in and leaves from the lobby with the close button.
    atTheLobby,
    // A newer version is published; the member takes the manual download.
    afterManualDownload,
};

// How often each way out is taken; KAVNIR_EXIT_RUNS asks for another number (more by
// hand, fewer in the sanitizer build).
int runsPerKind()
{
    const int asked = qEnvironmentVariableIntValue("KAVNIR_EXIT_RUNS");
    return asked > 0 ? asked : 5;
}

constexpr int startLimitMs = 60000;
constexpr int exitLimitMs = 30000;

} // namespace

Q_DECLARE_METATYPE(ExitKind)

// The launcher program as a member runs it, from the folder the build makes (its qml
// folder, so the notice tabs open the embedded browser) and on an X display, left by every
// way out while the browser starts, loads or shows the notice pages: the process ends on
// its own with status 0 each time.
class TestLauncherExits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::unique_ptr<StandinNoticeSite> m_notices;
    QTemporaryDir m_pictures;
    VirtualDisplay m_display;
    // The version checks the stand-in answered so far.
    int m_checks = 0;

    int loginRequests() const
    {
        int count = 0;
        for (const StandinRequest &request : m_service->requests())
            count += request.file == u"api_login_try.php"_qs ? 1 : 0;
        return count;
    }

    void expectCleanExit(LauncherProcess &launcher)
    {
        QVERIFY2(launcher.waitForExit(exitLimitMs), "the launcher did not end");
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 0);
    }

    // Every page the launcher asked for came from its embedded browser, not its fallback.
    void noticesCameFromTheBrowser(int atLeast)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_notices->requests().size() >= atLeast, startLimitMs);
        for (const QByteArray &agent : m_notices->userAgents())
            QVERIFY2(agent.contains("QtWebEngine"), agent.constData());
    }

    void takeScreenshot(LauncherProcess &launcher, int run)
    {
        const QString picture = m_pictures.filePath(u"run%1.png"_qs.arg(run));
        launcher.start({u"--screenshot"_qs, picture}, m_display.environment());
        expectCleanExit(launcher);
        QVERIFY(QFileInfo(picture).size() > 0);
    }

    void quitWhileNoticesLoad(LauncherProcess &launcher)
    {
        const qsizetype before = m_notices->requests().size();
        m_notices->setDelay(60s);
        launcher.start({}, m_display.environment());
        // Both tabs' browser views are waiting for their pages.
        QTRY_VERIFY_WITH_TIMEOUT(m_notices->requests().size() >= before + 2, startLimitMs);
        noticesCameFromTheBrowser(int(before) + 2);
        launcher.process().terminate();
        expectCleanExit(launcher);
    }

    // The launcher remembers the last login's ID for the next start; each run types it.
    static void forgetLoginFields()
    {
        for (const QString &name : {u"lastLoginId"_qs, u"rememberLoginPw"_qs, u"lastLoginPw"_qs})
            deleteLauncherSetting(name);
    }

    // A press while the start-up update check still runs only asks the member to wait; a
    // press is taken at once, so its message tells whether the login started.
    void pressLoginOnceTheCheckIsDone(LauncherProcess &launcher)
    {
        const QString waitMessage = u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요."_qs;
        QTRY_VERIFY_WITH_TIMEOUT(m_service->updateSite()->count(u"version.txt"_qs) > m_checks,
                                 startLimitMs);
        m_checks = m_service->updateSite()->count(u"version.txt"_qs);
        QDeadlineTimer deadline(startLimitMs);
        for (;;) {
            QVERIFY(launcher.click(u"login-start-button"_qs));
            if (launcher.textOf(u"login-message-text"_qs) != waitMessage)
                return;
            QVERIFY2(!deadline.hasExpired(), "the start-up update check did not end");
            QTest::qWait(100);
        }
    }

    void leaveFromTheLobby(LauncherProcess &launcher)
    {
        forgetLoginFields();
        const int logins = loginRequests();
        launcher.start({}, m_display.environment());
        QVERIFY(launcher.type(u"login-id-field"_qs, u"demo1234"_qs, startLimitMs));
        QVERIFY(launcher.type(u"login-password-field"_qs, u"demo5678"_qs));
        pressLoginOnceTheCheckIsDone(launcher);
        QVERIFY(launcher.waitUntilShown(u"login-lobby-remote-button"_qs, startLimitMs));
        QCOMPARE(loginRequests(), logins + 1);
        noticesCameFromTheBrowser(2);
        QVERIFY(launcher.click(u"caption-close-button"_qs));
        QVERIFY(launcher.click(u"connection-end-yes-button"_qs));
        expectCleanExit(launcher);
        // Leaving the lobby started no seat on the service, and left none behind.
        QVERIFY(m_service->requestsOf(u"start"_qs).isEmpty());
        QVERIFY(m_service->state().seatSessions().isEmpty());
    }

    void leaveForTheManualDownload(LauncherProcess &launcher)
    {
        // A recent automatic attempt sends the launcher straight to the manual download.
        QVERIFY(writeLauncherSetting(QString::fromUtf16(lastAutoUpdateSettingName),
                                     QDateTime::currentDateTime().toString(Qt::ISODate)));
        launcher.start({}, m_display.environment());
        QVERIFY(launcher.click(u"update-notice-button"_qs, startLimitMs));
        expectCleanExit(launcher);
        QCOMPARE(launcher.openedAddresses(),
                 QStringList{m_service->updateSite()->installerUrl().toString()});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_display.start()); }

    void init()
    {
        m_service = std::make_unique<StandinFixture>(demoState(),
                                                     StandinPart::seat | StandinPart::updateSite);
        m_notices = std::make_unique<StandinNoticeSite>(*m_service);
        deleteLauncherSetting(QString::fromUtf16(lastAutoUpdateSettingName));
        m_checks = 0;
    }

    void cleanup()
    {
        m_notices.reset();
        m_service.reset();
    }

    void everyWayOutEndsWithStatusZero_data()
    {
        QTest::addColumn<ExitKind>("kind");
        QTest::newRow("screenshot right after the first frame") << ExitKind::screenshot;
        QTest::newRow("quit asked while the notices load") << ExitKind::duringNoticeLoad;
        QTest::newRow("close button at the lobby") << ExitKind::atTheLobby;
        QTest::newRow("manual download of a newer version") << ExitKind::afterManualDownload;
    }

    void everyWayOutEndsWithStatusZero()
    {
        QFETCH(ExitKind, kind);
        if (kind == ExitKind::afterManualDownload)
            m_service->updateSite()->publishNewerVersion();
        for (int run = 0; run < runsPerKind(); ++run) {
            LauncherProcess launcher(m_service->baseUrl(), QStringLiteral(KAVNIR_STANDIN_CA_FILE));
            switch (kind) {
            case ExitKind::screenshot:
                takeScreenshot(launcher, run);
                break;
            case ExitKind::duringNoticeLoad:
                quitWhileNoticesLoad(launcher);
                break;
            case ExitKind::atTheLobby:
                leaveFromTheLobby(launcher);
                break;
            case ExitKind::afterManualDownload:
                leaveForTheManualDownload(launcher);
                break;
            }
            if (QTest::currentTestFailed()) {
                qWarning("failed in run %d", run + 1);
                return;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLauncherExits)
#include "tst_launcherexits.moc"
