#include "../platform/fakeplatform.h"
#include "account/autoupdateflow.h"
#include "account/updatebinding.h"
#include "buildsettings.h"
#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "system/launchersettings.h"
#include "testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Expected when the download finished but the installer was refused; the notice then leads to the
// manual download.
const QString refusedStartText =
    u"다운로드는 완료됐지만 설치기를 실행하지 못했습니다.\n홈페이지 다운로드로 다시 진행합니다."_qs;
// Expected after a failed download, once the member has pressed the download dialog's own manual
// button.
const QString failedDownloadText =
    u"자동 다운로드가 정상적으로 완료되지 않아\n홈페이지 다운로드로 진행합니다."_qs;
// Expected when a newer version is found at login rather than at start-up; its button leads to the
// homepage.
const QString updateRequiredText =
    u"최신버전이 아닌 것 같습니다.\n홈페이지에서 새로 다운로드 설치 후 이용해 주세요."_qs;

// A file that cannot be opened reads as empty text, so a QTRY loop can poll a log before it
// exists: contains() is simply false until the writer has made it.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Its existence is the proof that the installer ran. init() removes the whole folder, so a log
// found here was written during the current test.
QString installLog()
{
    return QDir(defaultInstallerFolder()).filePath(u"kavnir_update_install.log"_qs);
}

QString handoffLog()
{
    return QDir(defaultInstallerFolder()).filePath(u"kavnir_update_handoff.log"_qs);
}

// The real window against the stand-in service; the way out of the program is recorded
// instead of taken, so that the test process lives on.
struct RunningLauncher
{
    // Declared first because the two pointers below are initialised from it, and members are
    // initialised in declaration order.
    LoadedMainWindow main;
    QPointer<LauncherController> controller;
    // A QPointer turns null when the window object is destroyed, which is how the tests tell a
    // window that is gone from one that is merely hidden.
    QPointer<QQuickWindow> window;
    // Empty until the exit handler runs. It is shared because the handler keeps its own copy of
    // the pointer, so a call that arrives after this struct is gone still writes to live memory.
    std::shared_ptr<std::optional<int>> exitCode = std::make_shared<std::optional<int>>();

    RunningLauncher()
        : controller(controllerOf(main))
        , window(main.window())
    {
        // Without a controller the constructor does nothing, and the QVERIFY(launcher.controller)
        // at the start of each test reports the failure instead of a crash here.
        if (controller) {
            controller->selfUpdate()->setExitHandler(
                [code = exitCode](int value) { code->emplace(value); });
        }
    }

    QObject *byKey(const QString &viewKey) const { return main.findByViewKey(viewKey); }
    QString text(const QString &viewKey) const { return textOf(main, viewKey); }
    // A dialog that has not been built counts as not shown, so this can be polled from the moment
    // the window loads.
    bool noticeShown() const
    {
        QObject *notice = byKey(u"update-notice-dialog"_qs);
        return notice && notice->property("visible").toBool();
    }
};

} // namespace

// Lets the enum travel through QVariant, which addColumn and QFETCH need. The macro specialises a
// Qt template, so it has to stand outside the namespaces and ahead of its first use.
Q_DECLARE_METATYPE(kavnir::standin::StandinUpdateConfig::Installer)

// The self-update through the real window: the start-up check, the download dialog, the
// installer's hand-off and the manual download, and the login's update-required notice.
class TestSelfUpdate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    // Not owned: it comes from the fixture in m_service and is set to null in cleanup() once that
    // fixture is gone.
    StandinUpdateSite *m_site = nullptr;
    std::optional<ScopedTimings> m_timings;
    // m_services holds a pointer to this object, so it has to outlive that override; cleanup()
    // drops the override explicitly.
    FakeShellOpener m_shell;
    std::unique_ptr<platform::ScopedServicesOverride> m_services;

    // Counts the login attempts that reached the service, so a test can tell a press that was held
    // back in the window (0) from one that was sent (1).
    int loginRequests() const
    {
        int count = 0;
        for (const StandinRequest &request : m_service->requests())
            count += request.file == u"api_login_try.php"_qs ? 1 : 0;
        return count;
    }

    void checkWindowGoneWithExitCodeZero(const RunningLauncher &launcher)
    {
        // Comparing optionals covers both cases at once: an exit that has not been asked for is
        // empty and keeps the wait going, and a code other than 0 does not match either.
        QTRY_COMPARE_WITH_TIMEOUT(*launcher.exitCode, std::optional<int>(0), 10000);
        QTRY_VERIFY(launcher.window.isNull());
    }

    // Answers the manual download's notice and checks where it leads.
    void pressManualDownload(RunningLauncher &launcher, const QString &message)
    {
        QTRY_VERIFY_WITH_TIMEOUT(launcher.noticeShown(), 10000);
        saveScreenshot(launcher.window, u"update-notice.png"_qs);
        QCOMPARE(launcher.text(u"update-notice-title"_qs), u"프로그램 업데이트 안내"_qs);
        QCOMPARE(launcher.text(u"update-notice-text"_qs), message);
        QCOMPARE(launcher.controller->selfUpdate()->noticeButton(), u"수동 다운로드"_qs);
        // Modal: Escape and a click beside it leave it open and the program running.
        QTest::keyClick(launcher.window, Qt::Key_Escape);
        // The point is in window coordinates, in the top left corner and so beside the dialog.
        QTest::mouseClick(launcher.window, Qt::LeftButton, {}, QPoint(5, 5));
        // Keeps the event loop turning so that a wrong reaction to the key or the click has time
        // to show before the checks below.
        QTest::qWait(100);
        QVERIFY(launcher.noticeShown());
        QVERIFY(m_shell.opened.empty());
        QVERIFY(!*launcher.exitCode);

        click(itemOf(launcher.byKey(u"update-notice-button"_qs)));
        checkWindowGoneWithExitCodeZero(launcher);
        // The whole list is compared, so a second opening of the same address fails as well as a
        // wrong one.
        QCOMPARE(m_shell.opened,
                 std::vector<std::string>{m_site->installerUrl().toString().toStdString()});
    }

private Q_SLOTS:
    void initTestCase() { SessionEventLedger::instance()->setLogFolder(QString()); }

    void init()
    {
        forgetLoginFields();
        // Launcher settings outlast a test. An attempt time left by an earlier one, such as the
        // two-minutes-old value that secondStartSoonAfterAnAttemptDoesNotDownload() writes, would
        // send the next test to the manual download.
        deleteLauncherSetting(QString::fromUtf16(lastAutoUpdateSettingName));
        m_timings.emplace();
        // Short waits keep the tests quick. A test that needs to look at a state in between sets a
        // longer value itself before it starts the launcher.
        timings().loginMinimum = 50ms;
        timings().installerHandOff = 50ms;
        timings().manualDownloadExit = 50ms;
        m_service = std::make_unique<StandinFixture>(demoState(),
                                                     StandinPart::seat | StandinPart::updateSite);
        m_site = m_service->updateSite();
        // This test's executable sits in a folder of its own, so its `temp` is its own.
        QVERIFY(QDir(defaultInstallerFolder()).removeRecursively());
        // A fresh object empties the list of opened addresses. The other services stay native;
        // this one is replaced so that no browser opens.
        m_shell = FakeShellOpener{};
        platform::Services services = platform::nativeServices();
        services.shellOpener = &m_shell;
        m_services = std::make_unique<platform::ScopedServicesOverride>(services);
    }

    void cleanup()
    {
        m_services.reset();
        m_service.reset();
        m_site = nullptr;
        m_timings.reset();
    }

    void newerVersionIsDownloadedInstalledAndTheLauncherExits()
    {
        // Published before the launcher exists, so that the start-up check already finds the newer
        // version.
        m_site->publishNewerVersion();
        // Slow slices, so that the bar is seen part-way, and a hand-off long enough to see
        // the full bar while the installer starts.
        m_site->config().sliceInterval = 80ms;
        timings().installerHandOff = 1500ms;
        RunningLauncher launcher;
        QVERIFY(launcher.controller);

        // The download dialog is built when the download starts.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(launcher.byKey(u"update-download-progress-bar"_qs)),
                                 10000);
        // Looked up only after the bar is shown, since it does not exist earlier. The pointer is
        // not used again once the window has gone.
        QObject *bar = launcher.byKey(u"update-download-progress-bar"_qs);
        QCOMPARE(launcher.text(u"update-download-version"_qs), u"v260916a"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("value").toDouble() > 0.0 &&
                                     bar->property("value").toDouble() < 1.0,
                                 10000);
        QVERIFY(!bar->property("indeterminate").toBool());
        QCOMPARE(launcher.text(u"update-download-status"_qs),
                 u"새 버전을 다운로드하고 있습니다."_qs);
        // Only the total is compared, because the received amount in front of it changes while the
        // slices arrive.
        QVERIFY2(launcher.text(u"update-download-progress-text"_qs).endsWith(u" / 0.4 MB"_qs),
                 qPrintable(launcher.text(u"update-download-progress-text"_qs)));
        QVERIFY(!isShown(launcher.byKey(u"update-download-manual-button"_qs)));
        saveScreenshot(launcher.window, u"update-download.png"_qs);
        // No login starts while a newer version is being handled.
        QVERIFY(launcher.controller->loginForm().versionCheckPending);

        // The finished download stays on screen while the installer starts; the window
        // goes only after that.
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("value").toDouble(), 1.0, 10000);
        QVERIFY(isShown(bar));
        QVERIFY(launcher.window && launcher.window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(readText(handoffLog()).contains(u"accepted=true\r\n"_qs), 5000);
        QVERIFY(isShown(bar));
        // The order matters here: the 1500 ms hand-off leaves room to see the accepted request in
        // the log while the bar is still up and no exit has been asked for. With the 50 ms from
        // init() the window could be gone first.
        QVERIFY(!*launcher.exitCode);

        checkWindowGoneWithExitCodeZero(launcher);
        // The installer is a process of its own and may write after the launcher has left. Waiting
        // for the line break means the first line is complete when its start is compared below.
        QTRY_VERIFY_WITH_TIMEOUT(readText(installLog()).contains(u'\n'), 10000);
        QVERIFY2(readText(installLog()).startsWith(u"ran elevated=yes silent=yes"_qs),
                 qPrintable(readText(installLog())));
        QVERIFY2(readText(handoffLog()).contains(u"accepted=true\r\n"_qs),
                 qPrintable(readText(handoffLog())));
        QVERIFY(m_shell.opened.empty());
    }

    // A service that moved its version file answers with a redirect: the update is still
    // found and installed.
    void redirectedVersionFileOffersTheUpdate()
    {
        m_site->publishNewerVersion();
        m_site->config().redirectHops = 2;
        RunningLauncher launcher;
        QVERIFY(launcher.controller);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(launcher.byKey(u"update-download-progress-bar"_qs)),
                                 10000);
        QCOMPARE(launcher.text(u"update-download-version"_qs), u"v260916a"_qs);
        // Two redirects and the final answer make three requests, so the count also shows that the
        // check followed each hop and was not repeated.
        QCOMPARE(m_site->count(u"version.txt"_qs), 3);
        checkWindowGoneWithExitCodeZero(launcher);
        QTRY_VERIFY_WITH_TIMEOUT(readText(installLog()).contains(u'\n'), 10000);
        QVERIFY(m_shell.opened.empty());
    }

    void untrustedInstallerLeadsToTheManualDownload_data()
    {
        using Installer = StandinUpdateConfig::Installer;
        QTest::addColumn<Installer>("installer");
        QTest::newRow("changed after signing") << Installer::tampered;
        QTest::newRow("signed by another publisher") << Installer::signedByOther;
        QTest::newRow("the publisher's name on another key") << Installer::signedByImpostor;
    }

    void untrustedInstallerLeadsToTheManualDownload()
    {
        QFETCH(StandinUpdateConfig::Installer, installer);
        m_site->publishNewerVersion();
        m_site->config().installer = installer;
        RunningLauncher launcher;
        QVERIFY(launcher.controller);
        pressManualDownload(launcher, refusedStartText);
        // Nothing was started: no hand-off request, and the installer never ran.
        QVERIFY(!readText(handoffLog()).contains(u"REQUEST"_qs));
        // An installer started by mistake would need a moment to leave its log, so its absence is
        // checked after a pause.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(installLog()));
    }

    // A start within five minutes of an automatic attempt goes straight to the homepage.
    void secondStartSoonAfterAnAttemptDoesNotDownload()
    {
        m_site->publishNewerVersion();
        // 120 seconds ago lies well inside the 300-second pause, so a slow test run does not drift
        // out of it.
        const QString attempt = QDateTime::currentDateTime().addSecs(-120).toString(Qt::ISODate);
        QVERIFY(writeLauncherSetting(QString::fromUtf16(lastAutoUpdateSettingName), attempt));
        RunningLauncher launcher;
        QVERIFY(launcher.controller);
        pressManualDownload(launcher, u"자동 업데이트를 최근에 한 번 시도했습니다.\n반복 설치를 "
                                      u"막기 위해 5분 동안은\n홈페이지 다운로드로 진행합니다."_qs);
        QCOMPARE(m_site->count(u"download/kavnir_setup.exe"_qs), 0);
        QVERIFY(!isShown(launcher.byKey(u"update-download-progress-bar"_qs)));
        // The refused start must not renew the stored time. An attempt at 12:00 followed by a
        // start at 12:02 still lets the pause end at 12:05; rewriting the time would push it to
        // 12:07.
        QCOMPARE(readLauncherSetting(QString::fromUtf16(lastAutoUpdateSettingName)), attempt);
    }

    void failedDownloadOffersItsManualDownloadButton_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("message");
        const QString generic = u"설치파일을 다운로드하지 못했습니다."_qs;
        // The status is part of the message, so 500 appears in the expected text. The two rows
        // below answer 200 and break off later, and so share the general message.
        QTest::newRow("server error")
            << 500 << false << false << u"설치파일 서버 응답이 정상이 아닙니다. (500)"_qs;
        QTest::newRow("connection cut mid-way") << 200 << true << false << generic;
        QTest::newRow("stalls mid-way") << 200 << false << true << generic;
    }

    void failedDownloadOffersItsManualDownloadButton()
    {
        QFETCH(int, status);
        QFETCH(bool, cut);
        QFETCH(bool, stall);
        QFETCH(QString, message);
        // Part of the installer arrives before the connection ends or falls silent.
        constexpr qsizetype partway = 200 * 1024;
        // The stalled row fails only when this idle limit runs out, so it has to stay well below
        // the 10-second wait for the manual button.
        timings().installerIdle = 1000ms;
        m_site->publishNewerVersion();
        m_site->config().installerStatus = status;
        // The cut or the stall comes after 200 * 1024 = 204800 bytes, about half of the installer
        // that the dialog shows as 0.4 MB, so a partial file is really in play.
        if (cut)
            m_site->config().cutAfter = partway;
        if (stall)
            m_site->config().stallAfter = partway;
        RunningLauncher launcher;
        QVERIFY(launcher.controller);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(launcher.byKey(u"update-download-manual-button"_qs)),
                                 10000);
        saveScreenshot(launcher.window, u"update-download-failed.png"_qs);
        QObject *manual = launcher.byKey(u"update-download-manual-button"_qs);
        QCOMPARE(launcher.text(u"update-download-status"_qs),
                 u"자동 다운로드를 완료하지 못했습니다."_qs);
        QCOMPARE(launcher.text(u"update-download-progress-text"_qs), message);
        QObject *bar = launcher.byKey(u"update-download-progress-bar"_qs);
        // The bar falls back to zero even in the rows where about half of the file had arrived.
        QCOMPARE(bar->property("value").toDouble(), 0.0);
        QVERIFY(!bar->property("indeterminate").toBool());
        QVERIFY(bar->property("failed").toBool());
        QVERIFY(!launcher.noticeShown());
        // Neither the partial file nor an installer is left behind.
        const QStringList left = QDir(defaultInstallerFolder()).entryList(QDir::Files);
        // The filter matches ".exe" anywhere in a name, so a partial file such as "setup.exe.part"
        // would be caught too. A missing folder gives an empty list and passes.
        QVERIFY2(left.filter(u".exe"_qs).isEmpty(), qPrintable(left.join(u", "_qs)));

        click(itemOf(manual));
        QTRY_VERIFY(!launcher.byKey(u"update-download-dialog"_qs)->property("visible").toBool());
        pressManualDownload(launcher, failedDownloadText);
    }

    // A service that hangs on its version file holds no login back: each check gives up at
    // its deadline, and an answer that comes later changes nothing.
    void hangingVersionFileNeverHoldsTheLoginBack()
    {
        // Long enough to type both fields and press the button while the first check still waits,
        // and far below the 60 s delay of the answer, so each check ends by its deadline.
        timings().versionFetch = 3000ms;
        m_site->publishNewerVersion();
        m_site->config().versionDelay = 60s;
        RunningLauncher launcher;
        QVERIFY(launcher.controller);
        auto *idField = itemOf(launcher.byKey(u"login-id-field"_qs));
        QVERIFY(idField);
        QTRY_VERIFY(idField->hasActiveFocus());
        typeInto(idField, u"demo1234"_qs);
        typeInto(itemOf(launcher.byKey(u"login-password-field"_qs)), u"demo5678"_qs);

        // A press while the start-up check still waits only asks the member to wait.
        QVERIFY(launcher.controller->loginForm().versionCheckPending);
        click(itemOf(launcher.byKey(u"login-start-button"_qs)));
        QTRY_VERIFY(isShown(launcher.byKey(u"login-message-text"_qs)));
        QCOMPARE(launcher.text(u"login-message-text"_qs),
                 u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요."_qs);
        QCOMPARE(loginRequests(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(!launcher.controller->loginForm().versionCheckPending, 10000);
        // This press starts a check of its own, which also runs into the 3-second deadline before
        // the login goes out; the wait below allows for that.
        click(itemOf(launcher.byKey(u"login-start-button"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(launcher.controller->viewIndex(), 1, 10000);
        QVERIFY(launcher.controller->isLoggedIn());
        QCOMPARE(loginRequests(), 1);
        // One request from the start-up check and one from the second press. The first press, made
        // while a check was pending, added none.
        QCOMPARE(m_site->count(u"version.txt"_qs), 2);
        QCOMPARE(m_site->count(u"download/kavnir_setup.exe"_qs), 0);
        QVERIFY(!launcher.noticeShown());
        QVERIFY(!*launcher.exitCode);
    }

    void loginWhileANewerVersionIsPublishedShowsTheUpdateNotice()
    {
        RunningLauncher launcher;
        QVERIFY(launcher.controller);
        // The start-up check found this build current; the newer version comes later.
        QTRY_VERIFY_WITH_TIMEOUT(!launcher.controller->loginForm().versionCheckPending, 10000);
        QVERIFY(!isShown(launcher.byKey(u"update-download-progress-bar"_qs)));
        m_site->publishNewerVersion();
        // Taken after the start-up check has ended, so that the login's own check shows up as
        // exactly one more.
        const int checks = m_site->count(u"version.txt"_qs);

        auto *idField = itemOf(launcher.byKey(u"login-id-field"_qs));
        auto *passwordField = itemOf(launcher.byKey(u"login-password-field"_qs));
        QVERIFY(idField && passwordField);
        QTRY_VERIFY(idField->hasActiveFocus());
        typeInto(idField, u"demo1234"_qs);
        typeInto(passwordField, u"demo5678"_qs);
        click(itemOf(launcher.byKey(u"login-start-button"_qs)));

        QTRY_VERIFY_WITH_TIMEOUT(launcher.noticeShown(), 10000);
        QCOMPARE(m_site->count(u"version.txt"_qs), checks + 1);
        QCOMPARE(launcher.text(u"update-notice-title"_qs), u"프로그램 업데이트 안내"_qs);
        QCOMPARE(launcher.text(u"update-notice-text"_qs), updateRequiredText);
        QCOMPARE(launcher.controller->selfUpdate()->noticeButton(), u"확인"_qs);
        QVERIFY(!launcher.controller->isLoggedIn());
        QCOMPARE(launcher.controller->viewIndex(), 0);
        QVERIFY(!*launcher.exitCode);

        // The notice holds the keyboard: typing reaches neither field behind it, Escape
        // does not close it, and Enter presses its button.
        const QString idBefore = idField->property("text").toString();
        // The keys go to the window and not to a field, so they land wherever the focus is; a
        // notice that left the focus behind it would let "xyz" into the form.
        for (const char key : {'x', 'y', 'z'})
            QTest::keyClick(launcher.window, key);
        QTest::keyClick(launcher.window, Qt::Key_Escape);
        QTest::qWait(100);
        QCOMPARE(idField->property("text").toString(), idBefore);
        QCOMPARE(passwordField->property("text").toString(), u"demo5678"_qs);
        QVERIFY(launcher.noticeShown());
        QVERIFY(!*launcher.exitCode);
        QTest::keyClick(launcher.window, Qt::Key_Return);
        checkWindowGoneWithExitCodeZero(launcher);
        QCOMPARE(m_site->count(u"version.txt"_qs), checks + 1);
        // This notice opens the homepage, unlike the manual download's, which opens the
        // installer's address.
        QCOMPARE(m_shell.opened, std::vector<std::string>{build::homepageUrl});
    }
};

// The tests need a GUI application for the window, keys and clicks. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSelfUpdate)
#include "tst_selfupdate.moc"
