/*
 * Runs the update flows from the version check to the exit against a local update site, with a
 * fake port in place of the launcher's window. A test adjusts the site's configuration or the
 * platform services, runs the flow to its end and then reads what the port, the fake shell opener,
 * the log files and the stored setting recorded. Two outcomes recur: the installer is handed over
 * and the launcher exits, or one notice leads to the manual download. `init()` rebuilds everything
 * a test may change, and `checkManualDownload()` holds the checks that the second outcome shares.
 */
#include "../platform/fakeplatform.h"
#include "account/autoupdateflow.h"
#include "account/installerdownloadprogress.h"
#include "common/clock.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "standinupdatesite.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// One shown notice, kept whole so that tests can compare the exact wording and the button.
struct Notice
{
    QString title;
    QString text;
    QString button;
};

// The shell as the update flows see it. Like the real dialogs, it answers on a later
// turn of the event loop; a failed download's dialog is left with its manual button.
class FakeUpdatePort : public AutoUpdatePort
{
public:
    bool hasWindow() const override { return window; }
    bool isExiting() const override { return exiting; }

    QCoro::Task<> showUpdateNotice(QString title, QString text, QString button) override
    {
        notices.append({title, text, button});
        // Taken at the moment of the call, because the dialog's state may change before the test
        // gets to look.
        dialogOpenAtNotice = dialogOpen;
        co_await sleepAtLeast(1ms);
    }

    void markExiting() override { exiting = true; }

    // Copies what was on screen as the window went. The progress object belongs to the flow's side
    // and may be gone by the time the test reads the result.
    void destroyWindowAndExit(int code) override
    {
        window = false;
        exitCode = code;
        dialogOpenAtExit = dialogOpen;
        fractionAtExit = progress ? progress->fraction() : -1.0;
    }

    void clearStartupCheckPending() override { startupCheckPending = false; }
    void rememberDownloadLink(const QString &link) override { rememberedLink = link; }

    QCoro::Task<> openDownloadDialog(VersionInfo info, InstallerDownloadProgress *shown) override
    {
        ++dialogsOpened;
        dialogOpen = true;
        dialogVersion = info.newver;
        progress = shown;
        // With the port as context object, the connection ends when the port is destroyed and the
        // lambda cannot run on a dead `this`.
        connect(shown, &InstallerDownloadProgress::changed, this, [this] {
            ++progressReports;
            if (progress && progress->failed()) {
                failureText = progress->progressText();
                // Plays the member pressing the manual button. The zero timer puts the press on a
                // later turn, so the progress object is not called back in the middle of its own
                // signal. That object is also the timer's context, so the press is dropped if it
                // no longer exists.
                QTimer::singleShot(0, progress.data(),
                                   &InstallerDownloadProgress::chooseManualDownload);
            }
        });
        co_await sleepAtLeast(1ms);
    }

    QCoro::Task<> awaitDownloadDialogDrawn() override
    {
        ++drawWaits;
        co_await sleepAtLeast(1ms);
    }

    void closeDownloadDialog() override { dialogOpen = false; }

    bool window = true;
    bool exiting = false;
    // Starts as true and is cleared solely by `clearStartupCheckPending()`. Tests check that it is
    // still true on the ways that end in an exit, so no login starts while the launcher is
    // leaving.
    bool startupCheckPending = true;
    QString rememberedLink;
    QList<Notice> notices;
    int dialogsOpened = 0;
    bool dialogOpen = false;
    QString dialogVersion;
    // The port does not own the progress; the pointer turns null when its owner destroys it.
    QPointer<InstallerDownloadProgress> progress;
    int progressReports = 0;
    QString failureText;
    // Empty means that no exit was asked for, which exit code 0 could not express.
    std::optional<int> exitCode;
    int drawWaits = 0;
    bool dialogOpenAtNotice = false;
    bool dialogOpenAtExit = false;
    // A negative value marks "no progress object", distinct from a download at 0.0.
    double fractionAtExit = -1.0;
};

const QString settingName = QString::fromUtf16(lastAutoUpdateSettingName);
// Shared by two cases: an installer refused for its signature and one whose elevated start was
// refused. The member reads the same text for both.
const QString refusedStartText =
    u"다운로드는 완료됐지만 설치기를 실행하지 못했습니다.\n홈페이지 다운로드로 다시 진행합니다."_qs;

// A file that is absent reads as empty, so a test can poll for a log that has not been written
// yet.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

Q_DECLARE_METATYPE(kavnir::standin::StandinUpdateConfig::Installer)

class TestAutoUpdateFlow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    // Borrowed from `m_service`, which lives for the whole run.
    StandinUpdateSite *m_site = nullptr;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<test::ScopedTimings> m_timings;
    test::FakeShellOpener m_shell;
    std::unique_ptr<platform::ScopedServicesOverride> m_services;

    // A path two levels below the temporary directory, which itself creates neither of them.
    QString folder() const { return m_home->filePath(u"launcher/temp"_qs); }
    QString installLog() const { return QDir(folder()).filePath(u"kavnir_update_install.log"_qs); }
    QString handoffLog() const { return QDir(folder()).filePath(u"kavnir_update_handoff.log"_qs); }

    // Drives the event loop until the flow has finished, so the port's records are final when this
    // returns.
    void run(FakeUpdatePort &port)
    {
        test::waitForTask(runAutoUpdate(&port, PublishedVersionCheck(), folder()));
    }

    // Starts from the native services on each call, so a runner or a missing registry from an
    // earlier call does not carry over. The runner is borrowed; null keeps the native one.
    void useShell(platform::ElevatedRunner *runner = nullptr, bool withRegistry = true)
    {
        platform::Services services = platform::nativeServices();
        services.shellOpener = &m_shell;
        if (runner)
            services.elevatedRunner = runner;
        if (!withRegistry)
            services.registry = nullptr;
        // Without this, `make_unique` would build the new override while the old one still exists,
        // and the old one would then end after the new one had begun.
        m_services.reset();
        m_services = std::make_unique<platform::ScopedServicesOverride>(services);
    }

    // What each manual download has in common: exactly one notice, the installer's own address
    // opened once in the browser, and an exit with code 0 while the startup check still counts as
    // pending.
    void checkManualDownload(const FakeUpdatePort &port, const QString &message)
    {
        QCOMPARE(port.notices.size(), 1);
        QCOMPARE(port.notices.first().title, u"프로그램 업데이트 안내"_qs);
        QCOMPARE(port.notices.first().text, message);
        QCOMPARE(port.notices.first().button, u"수동 다운로드"_qs);
        QCOMPARE(m_shell.opened,
                 std::vector<std::string>{m_site->installerUrl().toString().toStdString()});
        QVERIFY(port.exiting);
        QCOMPARE(port.exitCode, std::optional<int>(0));
        QVERIFY(port.startupCheckPending);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<test::StandinFixture>(test::demoState(),
                                                           test::StandinPart::updateSite);
        m_site = m_service->updateSite();
    }

    void init()
    {
        // The order matters: the default configuration offers nothing newer, so assigning it after
        // publishing would take the update away again.
        m_site->config() = StandinUpdateConfig{};
        m_site->publishNewerVersion();
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_timings = std::make_unique<test::ScopedTimings>();
        // Short waits keep the suite quick. The two download limits stay in the range of seconds,
        // so a slow machine does not turn a good download into a failed one.
        timings().installerHandOff = 20ms;
        timings().manualDownloadExit = 20ms;
        timings().installerIdle = 2000ms;
        timings().installerTotal = 20000ms;
        // Assigned in place, because the services hold this object's address.
        m_shell = test::FakeShellOpener{};
        useShell();
        // A time stored by the previous test would count as a recent attempt and send this test to
        // the manual download.
        deleteLauncherSetting(settingName);
    }

    void cleanup()
    {
        // Undone in the reverse order of `init()`.
        m_services.reset();
        m_timings.reset();
    }

    void nothingNewerLetsLoginsStart()
    {
        m_site->config() = StandinUpdateConfig{};
        FakeUpdatePort port;
        run(port);
        QVERIFY(!port.startupCheckPending);
        QVERIFY(port.notices.isEmpty());
        QCOMPARE(port.dialogsOpened, 0);
        QVERIFY(!port.exitCode);
        // Finding nothing newer is not an attempt, so it must not start the five-minute block.
        QVERIFY(readLauncherSetting(settingName).isEmpty());
    }

    void verifiedInstallerStartsElevatedAndTheLauncherExits()
    {
        FakeUpdatePort port;
        run(port);
        QCOMPARE(port.rememberedLink, m_site->installerUrl().toString());
        QCOMPARE(port.dialogsOpened, 1);
        QCOMPARE(port.dialogVersion, u"v260916a"_qs);
        QVERIFY2(port.progressReports >= 3, "progress was not reported while downloading");
        // The finished download stays on screen until the window goes with the hand-off.
        QCOMPARE(port.drawWaits, 1);
        QVERIFY(port.dialogOpenAtExit);
        // The download had reached its end before the window went, not merely come close to it.
        QCOMPARE(port.fractionAtExit, 1.0);
        QVERIFY(port.notices.isEmpty());
        QVERIFY(m_shell.opened.empty());
        QVERIFY(port.exiting);
        QCOMPARE(port.exitCode, std::optional<int>(0));
        QVERIFY(port.startupCheckPending);

        // The installer is a process of its own and may write after the flow has ended, hence the
        // polling. The line break shows that its line is complete.
        QTRY_VERIFY_WITH_TIMEOUT(readText(installLog()).contains(u'\n'), 10000);
        QVERIFY2(readText(installLog()).startsWith(u"ran elevated=yes silent=yes"_qs),
                 qPrintable(readText(installLog())));
        const QString handoff = readText(handoffLog());
        const QString installer = QDir(folder()).filePath(u"kavnir_setup.exe"_qs);
        QVERIFY2(handoff.contains(u" REQUEST file="_qs + installer + u"\r\n"_qs),
                 qPrintable(handoff));
        QVERIFY2(handoff.contains(u"accepted=true\r\n"_qs), qPrintable(handoff));

        const QDateTime attempt =
            QDateTime::fromString(readLauncherSetting(settingName), Qt::ISODate);
        QVERIFY(attempt.isValid());
        // The stored time has whole seconds and lies slightly in the past, so the check allows a
        // minute either way.
        QVERIFY(std::abs(attempt.secsTo(wallClockNow())) < 60);
    }

    // The third row matters most for the signature check: a certificate that carries the right
    // publisher name but another key must be refused, so comparing names is not enough.
    void untrustedInstallerIsNotStarted_data()
    {
        using Installer = StandinUpdateConfig::Installer;
        QTest::addColumn<Installer>("installer");
        QTest::newRow("changed after signing") << Installer::tampered;
        QTest::newRow("signed by another publisher") << Installer::signedByOther;
        QTest::newRow("the publisher's name on another key") << Installer::signedByImpostor;
        QTest::newRow("not signed") << Installer::unsigned_;
    }

    void untrustedInstallerIsNotStarted()
    {
        QFETCH(StandinUpdateConfig::Installer, installer);
        m_site->config().installer = installer;
        FakeUpdatePort port;
        run(port);
        checkManualDownload(port, refusedStartText);
        // The refusal comes before the hand-off is even logged.
        QVERIFY(!QFile::exists(handoffLog()));
        // A file that must not appear cannot be polled for, so a wrongly started installer gets a
        // moment to leave its log.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(installLog()));
    }

    void refusedElevationEndsInTheManualDownload()
    {
        test::FakeElevatedRunner runner;
        // The 5 is the result code of the refused start and has to turn up again in the hand-off
        // log as result=5.
        runner.startAnswer = {false, 5};
        useShell(&runner);
        FakeUpdatePort port;
        run(port);
        QCOMPARE(runner.starts, 1);
        // Compared by its beginning, since the log path that follows changes with the temporary
        // directory.
        QVERIFY(
            runner.parameters.starts_with("/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /LOG="));
        checkManualDownload(port, refusedStartText);
        // The download dialog is closed before the notice opens, so the two never stand on top of
        // each other here.
        QVERIFY(!port.dialogOpenAtNotice);
        QVERIFY2(readText(handoffLog()).contains(u"SHELLEXECUTE result=5 accepted=false\r\n"_qs),
                 qPrintable(readText(handoffLog())));
    }

    void failedDownloadOffersTheManualDownload()
    {
        m_site->config().installerStatus = 500;
        FakeUpdatePort port;
        run(port);
        QCOMPARE(port.failureText, u"설치파일 서버 응답이 정상이 아닙니다. (500)"_qs);
        QVERIFY(!port.dialogOpen);
        checkManualDownload(
            port, u"자동 다운로드가 정상적으로 완료되지 않아\n홈페이지 다운로드로 진행합니다."_qs);
        // A failed download leaves no partial file behind.
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    }

    // The distance counts in both directions. 120 and -120 seconds are both within 300 and block
    // the download, so a clock set back does not lift the guard; 360 seconds is outside.
    void secondStartWithinFiveMinutesDoesNotDownload_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<bool>("guarded");
        QTest::newRow("2 minutes ago") << 120 << true;
        QTest::newRow("2 minutes ahead") << -120 << true;
        QTest::newRow("6 minutes ago") << 360 << false;
    }

    void secondStartWithinFiveMinutesDoesNotDownload()
    {
        QFETCH(int, secondsAgo);
        QFETCH(bool, guarded);
        const QString earlier = wallClockNow().addSecs(-secondsAgo).toString(Qt::ISODate);
        QVERIFY(writeLauncherSetting(settingName, earlier));
        // The site is shared by the whole run and keeps counting, so tests compare with the count
        // before the flow.
        const int downloads = m_site->count(u"download/kavnir_setup.exe"_qs);
        FakeUpdatePort port;
        run(port);
        if (!guarded) {
            QCOMPARE(m_site->count(u"download/kavnir_setup.exe"_qs), downloads + 1);
            QVERIFY(port.notices.isEmpty());
            return;
        }
        checkManualDownload(port, u"자동 업데이트를 최근에 한 번 시도했습니다.\n반복 설치를 막기 "
                                  u"위해 5분 동안은\n홈페이지 다운로드로 진행합니다."_qs);
        QCOMPARE(port.dialogsOpened, 0);
        QCOMPARE(m_site->count(u"download/kavnir_setup.exe"_qs), downloads);
        // A blocked start does not renew the stored time; otherwise a member who kept trying would
        // extend the five minutes each time.
        QCOMPARE(readLauncherSetting(settingName), earlier);
    }

    void attemptThatCannotBeRecordedIsNotMade()
    {
        // Without a registry the attempt cannot be stored. The flow must then not download at all,
        // because the next start would know nothing of it and could install again and again.
        useShell(nullptr, false);
        const int downloads = m_site->count(u"download/kavnir_setup.exe"_qs);
        FakeUpdatePort port;
        run(port);
        checkManualDownload(port, u"반복 업데이트 방지 정보를 저장하지 못했습니다.\n안전을 위해 "
                                  u"자동 업데이트 대신\n홈페이지 다운로드로 진행합니다."_qs);
        QCOMPARE(m_site->count(u"download/kavnir_setup.exe"_qs), downloads);
    }

    void portGoneDuringTheCheckStopsTheFlow()
    {
        const int downloads = m_site->count(u"download/kavnir_setup.exe"_qs);
        auto *port = new FakeUpdatePort;
        // A QCoro task runs at once up to its first wait. When this line returns, the flow is
        // suspended in the version check, and the port is deleted under it.
        QCoro::Task<> flow = runAutoUpdate(port, PublishedVersionCheck(), folder());
        delete port;
        test::waitForTask(std::move(flow));
        QVERIFY(m_shell.opened.empty());
        QCOMPARE(m_site->count(u"download/kavnir_setup.exe"_qs), downloads);
        QVERIFY(readLauncherSetting(settingName).isEmpty());
    }

    void windowClosedDuringTheNoticeOpensNothing()
    {
        FakeUpdatePort port;
        QCoro::Task<> flow = runManualDownload(&port, m_site->installerUrl().toString(), u"x"_qs);
        // The notice is already up and waiting when the window goes, so the flow has to look at
        // the window again after the wait.
        port.window = false;
        test::waitForTask(std::move(flow));
        QCOMPARE(port.notices.size(), 1);
        QVERIFY(m_shell.opened.empty());
        QVERIFY(!port.exitCode);
    }

    void updateRequiredSendsTheMemberToTheHomepage()
    {
        FakeUpdatePort port;
        const QUrl homepage(u"https://www.example.com/kavnir/"_qs);
        test::waitForTask(showUpdateRequiredAndExit(&port, homepage));
        QCOMPARE(port.notices.size(), 1);
        QCOMPARE(port.notices.first().title, u"프로그램 업데이트 안내"_qs);
        QCOMPARE(
            port.notices.first().text,
            u"최신버전이 아닌 것 같습니다.\n홈페이지에서 새로 다운로드 설치 후 이용해 주세요."_qs);
        QCOMPARE(port.notices.first().button, u"확인"_qs);
        QCOMPARE(m_shell.opened, std::vector<std::string>{"https://www.example.com/kavnir/"});
        QVERIFY(port.exiting);
        QCOMPARE(port.exitCode, std::optional<int>(0));
    }

    void refusedBrowserFallsBackToTheFileBrowser()
    {
        // The shell refuses to open the page, and the same address must then go to the second way
        // of opening it. The launcher still exits with code 0.
        m_shell.opens = false;
        FakeUpdatePort port;
        test::waitForTask(showUpdateRequiredAndExit(&port, QUrl(u"https://www.example.com/"_qs)));
        QCOMPARE(m_shell.browsed, std::vector<std::string>{"https://www.example.com/"});
        QCOMPARE(port.exitCode, std::optional<int>(0));
    }
};

QTEST_GUILESS_MAIN(TestAutoUpdateFlow)
#include "tst_autoupdateflow.moc"
