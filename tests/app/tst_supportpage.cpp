/*
 * Presses the support tab's buttons and checks what then reached the faked operating system. Each
 * test fills in a Platform, installs it with a ScopedServicesOverride and only then loads the
 * window and opens the tab. The outcome is read back from what the fakes recorded: programs
 * started, addresses opened, process listings and signature checks. Declaration order matters:
 * window and override are destroyed before the fakes they point to.
 */
#include "../platform/fakeplatform.h"
#include "../platform/fakeprocesscontrol.h"
#include "buildsettings.h"
#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "controller/notificationlistmodel.h"
#include "platform/platformservices.h"
#include "qmltestsupport.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

// The support tab's buttons pressed in the real window, with the operating system's
// process list, files, signatures and URL launcher played by fakes.
class TestSupportPage : public QObject
{
    Q_OBJECT

private:
    // One test's fakes, held by value. services() hands out their addresses, so a Platform must
    // stay in place and outlive the override built from it.
    struct Platform
    {
        FakeProcessControl processes;
        FakeFileSystem files;
        FakeCodeSignature signatures;
        FakeShellOpener shell;

        platform::Services services()
        {
            // Starts from a copy of the current services, so that whatever is not replaced below
            // keeps its present implementation.
            platform::Services services = platform::services();
            services.processControl = &processes;
            services.fileSystem = &files;
            services.codeSignature = &signatures;
            services.shellOpener = &shell;
            return services;
        }
    };

    static QString launcherFolder()
    {
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    }

    // Looks only at the toasts held at this moment, so the tests poll it to catch one that comes
    // later.
    static bool toastShown(const LoadedMainWindow &main, const QString &text)
    {
        return toastTexts(controllerOf(main)).contains(text);
    }

    static void openSupportTab(const LoadedMainWindow &main)
    {
        click(itemOf(main.findByViewKey(u"sidebar-tab-3"_qs)));
        QTRY_VERIFY(isShown(main.findByViewKey(u"support-page"_qs)));
    }

    // A dialog that cannot be found counts as closed. The tests therefore wait for it to open
    // before they wait for it to close.
    static bool dialogOpen(const LoadedMainWindow &main)
    {
        QObject *dialog = main.findByViewKey(u"browser-choice-dialog"_qs);
        return dialog && dialog->property("opened").toBool();
    }

private Q_SLOTS:
    // Shortened before every test and data row, so that the pause takes little of the 5000 ms
    // waits below; cleanup() puts the timings back after a failure too.
    void init() { timings().remoteSupportKillPause = 20ms; }
    void cleanup() { resetTimings(); }

    void anyDeskStartsAfterTheRunningCopyIsEnded()
    {
        Platform fakes;
        const std::string ownCopy =
            QString(launcherFolder() + u"\\anydesk\\anydesk52.exe"_qs).toStdString();
        const std::string installed = "C:\\Program Files\\AnyDesk\\AnyDesk.exe";
        fakes.processes.running = {"anydesk52.exe"};
        fakes.files.files = {ownCopy, installed};
        // The copy beside the launcher is not signed: it is passed over.
        fakes.signatures.signedBy[installed] = build::remoteSupportPublisher;
        // Installed before the window is loaded, so that code running during the load already
        // meets the fakes.
        platform::ScopedServicesOverride override(fakes.services());
        LoadedMainWindow main;
        openSupportTab(main);

        press(main, u"support-anydesk-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(main, u"AnyDesk 실행 중..."_qs), 5000);
        QCOMPARE(int(fakes.processes.starts.size()), 1);
        // The recorded program has "verified:" before its path, while the browser test below
        // expects Chrome's plain path.
        QCOMPARE(fakes.processes.starts.front().program, "verified:" + installed);
        QVERIFY(fakes.processes.running.empty());
        // Both the candidates and their order count: the copy beside the launcher is checked
        // first, has no signer, and the search moves on to the installed one.
        QCOMPARE(fakes.signatures.checked, (std::vector<std::string>{ownCopy, installed}));
        QVERIFY(fakes.shell.opened.empty());
    }

    void copiesThatWillNotEndStartNothing()
    {
        Platform fakes;
        fakes.processes.running = {"AnyDesk.exe"};
        // Ninety-nine survived kills are more than the launcher tries, so the process never goes
        // away. No AnyDesk file is set up either, yet the failed kill decides the outcome and the
        // download page stays closed.
        fakes.processes.killsSurvived["AnyDesk.exe"] = 99;
        platform::ScopedServicesOverride override(fakes.services());
        LoadedMainWindow main;
        openSupportTab(main);

        press(main, u"support-anydesk-button"_qs);
        // A second press during the start does nothing.
        press(main, u"support-anydesk-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(main, u"기존 AnyDesk를 종료하지 못했습니다."_qs), 5000);
        QVERIFY(fakes.processes.starts.empty());
        // The total covers both presses; a second run would have listed the processes again and
        // raised it.
        QCOMPARE(fakes.processes.listings, 3);
        QVERIFY(fakes.shell.opened.empty());
    }

    void noAnyDeskOpensItsDownloadPage()
    {
        Platform fakes;
        platform::ScopedServicesOverride override(fakes.services());
        LoadedMainWindow main;
        openSupportTab(main);

        press(main, u"support-anydesk-button"_qs);
        // Waiting for the size first keeps front() off an empty vector, because a failed
        // comparison leaves the test here.
        QTRY_COMPARE_WITH_TIMEOUT(fakes.shell.opened.size(), std::size_t(1), 5000);
        QCOMPARE(fakes.shell.opened.front(), std::string(build::remoteSupportDownloadUrl));
        QVERIFY(fakes.processes.starts.empty());

        press(main, u"support-anydesk-vendor-button"_qs);
        // The list keeps the first address, so the second button's address is the last of two.
        QTRY_COMPARE(fakes.shell.opened.size(), std::size_t(2));
        QCOMPARE(fakes.shell.opened.back(), std::string(build::remoteSupportDownloadUrl));
    }

    void homepageOpensInTheChosenBrowser_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("chromeInstalled");
        QTest::newRow("installed Chrome") << u"browser-choice-chrome"_qs << true;
        // No Edge and no Windows shell here: the system's URL launcher serves.
        QTest::newRow("no Edge") << u"browser-choice-edge"_qs << false;
    }

    void homepageOpensInTheChosenBrowser()
    {
        QFETCH(QString, choice);
        QFETCH(bool, chromeInstalled);
        Platform fakes;
        const std::string chrome = "C:/Program Files/Google/Chrome/Application/chrome.exe";
        if (chromeInstalled)
            fakes.files.files = {chrome};
        platform::ScopedServicesOverride override(fakes.services());
        LoadedMainWindow main;
        openSupportTab(main);

        press(main, u"support-homepage-button"_qs);
        QTRY_VERIFY(dialogOpen(main));
        press(main, choice);
        // The checks below do not poll: the start or the opened address must be recorded by the
        // time the dialog has closed.
        QTRY_VERIFY(!dialogOpen(main));
        // The Chrome row expects one start with the homepage as its only argument and nothing
        // opened by the shell. The Edge row has no browser file, so it expects no start and one
        // address opened by the shell.
        if (chromeInstalled) {
            QCOMPARE(int(fakes.processes.starts.size()), 1);
            QCOMPARE(fakes.processes.starts.front().program, chrome);
            QCOMPARE(fakes.processes.starts.front().arguments,
                     std::vector<std::string>{build::homepageUrl});
            QVERIFY(fakes.shell.opened.empty());
        } else {
            QVERIFY(fakes.processes.starts.empty());
            QCOMPARE(fakes.shell.opened, std::vector<std::string>{build::homepageUrl});
        }
    }

    void copyingTheAddressShowsTheBar()
    {
        Platform fakes;
        platform::ScopedServicesOverride override(fakes.services());
        LoadedMainWindow main;
        openSupportTab(main);
        // Known other text, so that an address left on the clipboard earlier cannot pass for a
        // copy.
        QGuiApplication::clipboard()->setText(u"something else"_qs);

        press(main, u"support-homepage-button"_qs);
        QTRY_VERIFY(dialogOpen(main));
        press(main, u"browser-choice-copy"_qs);
        QTRY_VERIFY(!dialogOpen(main));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(build::homepageUrl));
        QObject *bar = main.findByViewKey(u"support-bar-message"_qs);
        QTRY_VERIFY(isShown(bar));
        saveScreenshot(main.window(), u"support-address-copied.png"_qs);
        QVERIFY(fakes.processes.starts.empty() && fakes.shell.opened.empty());
        // Nothing is pressed here: the bar has to go away by itself within four seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(bar), 4000);
    }

    void cancelDoesNothing()
    {
        Platform fakes;
        platform::ScopedServicesOverride override(fakes.services());
        LoadedMainWindow main;
        openSupportTab(main);
        press(main, u"support-homepage-button"_qs);
        QTRY_VERIFY(dialogOpen(main));
        press(main, u"browser-choice-cancel"_qs);
        QTRY_VERIFY(!dialogOpen(main));
        // Both records are checked, since the homepage can leave either as a started browser or
        // through the URL launcher.
        QVERIFY(fakes.processes.starts.empty() && fakes.shell.opened.empty());
    }
};

QTEST_MAIN(TestSupportPage)
#include "tst_supportpage.moc"
