/*
 * Tests how running remote support copies are ended, which installed copy is started afterwards,
 * and how the homepage reaches a browser. Fakes for processes, files, signatures and the shell
 * record the calls, so no real program is started or killed. The data functions state what is
 * installed or running together with the expected outcome, and the test functions load that into
 * fresh fakes, run the code and compare the records. Stopping comes before launching: the launch
 * gives up, without checking a signature, while copies are left running.
 */
#include "../platform/fakeplatform.h"
#include "../platform/fakeprocesscontrol.h"
#include "account/homepagebrowser.h"
#include "account/remotesupport.h"
#include "taskwait.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Short enough for quick tests, yet long enough to measure: stoppingCopies() multiplies it by the
// expected number of pauses.
constexpr auto killPause = 30ms;
const QString launcherFolder = u"D:\\Games\\Kavnir"_qs;

// The fakes keep paths and arguments as std::string, so Qt lists are converted to UTF-8 before
// they are stored or compared.
std::vector<std::string> strings(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &item : list)
        out.push_back(item.toStdString());
    return out;
}

} // namespace

class TestRemoteSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stoppingCopies_data()
    {
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<int>("killsSurvived");
        QTest::addColumn<bool>("listingFails");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("kills");
        QTest::addColumn<int>("pauses");
        // Both images are killed once without first looking whether they run, which gives 2 kills.
        // One pause and one process listing then show that nothing is left.
        QTest::newRow("none running") << QStringList{} << 0 << false << true << 2 << 1;
        QTest::newRow("own copy ends at the first kill")
            << QStringList{u"anydesk52.exe"_qs} << 0 << false << true << 2 << 1;
        // The first round kills both images, and the listing still shows AnyDesk.exe. Only that
        // one is killed again, so kills are 2 + 1 = 3, and the second listing comes back without
        // it.
        QTest::newRow("one round more")
            << QStringList{u"AnyDesk.exe"_qs} << 1 << false << true << 3 << 2;
        // Stopping gives up after three listings. The first round makes 2 kills and each listing
        // that still finds both leads to 2 more: 2 + 3 * 2 = 8. The survival count of 99 is far
        // above the 4 kills an image gets here.
        QTest::newRow("both survive every pass")
            << QStringList{u"AnyDesk.exe"_qs, u"anydesk52.exe"_qs} << 99 << false << false << 8
            << 3;
        // A listing that fails must not pass for an empty one, or the stop would be reported as
        // done with copies still open. The counts therefore equal those of the row above.
        QTest::newRow("no process list: both count as running")
            << QStringList{} << 0 << true << false << 8 << 3;
    }

    void stoppingCopies()
    {
        QFETCH(QStringList, running);
        QFETCH(int, killsSurvived);
        QFETCH(bool, listingFails);
        QFETCH(bool, stopped);
        QFETCH(int, kills);
        QFETCH(int, pauses);
        FakeProcessControl processes;
        for (const QString &image : running) {
            processes.running.insert(image.toStdString());
            processes.killsSurvived[image.toStdString()] = killsSurvived;
        }
        processes.listingFails = listingFails;
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(waitForTask(stopRemoteSupportCopies(&processes, killPause)), stopped);
        QCOMPARE(int(processes.kills.size()), kills);
        // One listing belongs to one pause, so the same expected number serves for both.
        QCOMPARE(processes.listings, pauses);
        // Only a lower bound is checked, because a busy machine may stretch the pauses.
        QVERIFY(elapsed.elapsed() >= pauses * killPause.count());
        // Both images are always ended first, in their order.
        QCOMPARE(processes.kills.at(0), std::string("AnyDesk.exe"));
        QCOMPARE(processes.kills.at(1), std::string("anydesk52.exe"));
    }

    void startingTheProgram_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("signedByPublisher");
        QTest::addColumn<QStringList>("signedByOther");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("started");
        // The rows pick paths by index from the real candidate list, whose order
        // candidatesInOrder() pins down. Changing that order changes what these rows mean.
        const QStringList candidates = remoteSupportCandidates(launcherFolder);
        QTest::newRow("none installed") << QStringList{} << QStringList{} << QStringList{}
                                        << int(RemoteSupportStart::noneInstalled) << QString();
        QTest::newRow("only under Program Files")
            << QStringList{candidates.at(4)} << QStringList{candidates.at(4)} << QStringList{}
            << int(RemoteSupportStart::started) << candidates.at(4);
        // Every candidate counts as signed here, so only the order decides: index 1 is tried
        // before index 4.
        QTest::newRow("the launcher's own copy comes before Program Files")
            << QStringList{candidates.at(1), candidates.at(4)} << candidates << QStringList{}
            << int(RemoteSupportStart::started) << candidates.at(1);
        // Index 0 exists but has no signer, so the search goes on to index 3 instead of stopping
        // at the first file found.
        QTest::newRow("an unsigned copy is passed over")
            << QStringList{candidates.at(0), candidates.at(3)} << QStringList{candidates.at(3)}
            << QStringList{} << int(RemoteSupportStart::started) << candidates.at(3);
        // A file with the wrong signer gives the same outcome as no file at all; callers cannot
        // tell the two apart from the result.
        QTest::newRow("another publisher's copy is passed over")
            << QStringList{candidates.at(2)} << QStringList{} << QStringList{candidates.at(2)}
            << int(RemoteSupportStart::noneInstalled) << QString();
    }

    void startingTheProgram()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, signedByPublisher);
        QFETCH(QStringList, signedByOther);
        QFETCH(int, outcome);
        QFETCH(QString, started);
        FakeProcessControl processes;
        FakeFileSystem files;
        files.files = strings(installed);
        FakeCodeSignature signatures;
        // A path without an entry in this map stands for an unsigned file.
        for (const QString &path : signedByPublisher)
            signatures.signedBy[path.toStdString()] = "Remote Vendor";
        for (const QString &path : signedByOther)
            signatures.signedBy[path.toStdString()] = "Someone Else";
        // No copies run in this fake, so the stop phase ends after one pause and the search for a
        // candidate begins.
        const RemoteSupportStart result = waitForTask(launchRemoteSupportProgram(
            {&processes, &files, &signatures}, launcherFolder, u"Remote Vendor"_qs, killPause));
        QCOMPARE(int(result), outcome);
        if (started.isEmpty()) {
            QVERIFY(processes.starts.empty());
            return;
        }
        QCOMPARE(int(processes.starts.size()), 1);
        // What starts is the very file whose signature was checked, with no arguments.
        QCOMPARE(processes.starts.front().program, "verified:" + started.toStdString());
        QVERIFY(processes.starts.front().arguments.empty());
    }

    void nothingStartsWhileCopiesRun()
    {
        FakeProcessControl processes;
        processes.running = {"AnyDesk.exe"};
        // One image that outlives the kills is enough to block the launch, even though the other
        // one is not running.
        processes.killsSurvived["AnyDesk.exe"] = 99;
        FakeFileSystem files;
        files.files = strings(remoteSupportCandidates(launcherFolder));
        FakeCodeSignature signatures;
        const RemoteSupportStart result = waitForTask(launchRemoteSupportProgram(
            {&processes, &files, &signatures}, launcherFolder, u"Remote Vendor"_qs, killPause));
        QCOMPARE(result, RemoteSupportStart::copiesLeftRunning);
        QVERIFY(processes.starts.empty());
        // An empty record shows that the launch ended before the first candidate was examined,
        // although all of them exist in the fake file system.
        QVERIFY(signatures.checked.empty());
    }

    void candidatesInOrder()
    {
        // The order is the priority: the first file that exists and carries the expected signer is
        // started. The extra parentheses around the list keep its commas from splitting the
        // macro's arguments.
        QCOMPARE(remoteSupportCandidates(launcherFolder),
                 (QStringList{u"C:\\Tarnel\\anydesk\\anydesk52.exe"_qs,
                              u"D:\\Games\\Kavnir\\anydesk\\anydesk52.exe"_qs,
                              u"D:\\Games\\Kavnir\\anydesk\\anydesk.exe"_qs,
                              u"C:\\Program Files (x86)\\AnyDesk\\AnyDesk.exe"_qs,
                              u"C:\\Program Files\\AnyDesk\\AnyDesk.exe"_qs}));
    }

    void openingTheHomepage_data()
    {
        QTest::addColumn<int>("browser");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("systemFolder");
        QTest::addColumn<QString>("homepage");
        QTest::addColumn<int>("opening");
        QTest::addColumn<QStringList>("started");
        const QString home = u"https://kavnir.example/"_qs;
        const QString local = u"C:/Users/m/AppData/Local"_qs;
        const QString system = u"C:\\Windows\\system32"_qs;
        // Enum values travel through the data table as int, which needs no metatype registration;
        // the test casts them back.
        const int chrome = int(HomepageBrowser::chrome);
        const int edge = int(HomepageBrowser::edge);
        // Chrome exists in both places, and the copy in Program Files must win over the one in
        // local application data.
        QTest::newRow("chrome in Program Files")
            << chrome
            << QStringList{u"C:/Program Files/Google/Chrome/Application/chrome.exe"_qs,
                           local + u"/Google/Chrome/Application/chrome.exe"_qs}
            << local << system << home << int(HomepageOpening::browserStarted)
            << QStringList{u"C:/Program Files/Google/Chrome/Application/chrome.exe"_qs, home};
        QTest::newRow("chrome only in local application data")
            << chrome << QStringList{local + u"/Google/Chrome/Application/chrome.exe"_qs} << local
            << system << home << int(HomepageOpening::browserStarted)
            << QStringList{local + u"/Google/Chrome/Application/chrome.exe"_qs, home};
        // Without a browser file the start goes through cmd.exe, named by its full path in the
        // system folder, and "start" is left to find chrome by name.
        QTest::newRow("no chrome: the shell's start")
            << chrome << QStringList{} << local << system << home
            << int(HomepageOpening::shellStarted)
            << QStringList{system + u"\\cmd.exe"_qs, u"/c"_qs, u"start"_qs, u"chrome"_qs, home};
        QTest::newRow("edge, second folder")
            << edge << QStringList{u"C:/Program Files/Microsoft/Edge/Application/msedge.exe"_qs}
            << QString() << system << home << int(HomepageOpening::browserStarted)
            << QStringList{u"C:/Program Files/Microsoft/Edge/Application/msedge.exe"_qs, home};
        QTest::newRow("no edge: the shell's start names msedge")
            << edge << QStringList{} << QString() << system << home
            << int(HomepageOpening::shellStarted)
            << QStringList{system + u"\\cmd.exe"_qs, u"/c"_qs, u"start"_qs, u"msedge"_qs, home};
        QTest::newRow("no shell here: the URL launcher")
            << chrome << QStringList{} << local << QString() << home
            << int(HomepageOpening::urlLauncher) << QStringList{};
        QTest::newRow("an address the shell would read is never given to it")
            << chrome << QStringList{} << local << system << u"https://x.example/?a=1&calc"_qs
            << int(HomepageOpening::urlLauncher) << QStringList{};
    }

    void openingTheHomepage()
    {
        QFETCH(int, browser);
        QFETCH(QStringList, installed);
        QFETCH(QString, localAppData);
        QFETCH(QString, systemFolder);
        QFETCH(QString, homepage);
        QFETCH(int, opening);
        QFETCH(QStringList, started);
        FakeProcessControl processes;
        FakeFileSystem files;
        files.files = strings(installed);
        // An empty column leaves the fake's system folder unset, which is how a platform without
        // cmd.exe is represented.
        if (!systemFolder.isEmpty())
            files.systemFolder = systemFolder.toStdString();
        FakeShellOpener shell;
        // Services holds plain pointers to the local fakes, so they have to live until the call
        // below returns.
        platform::Services services;
        services.processControl = &processes;
        services.fileSystem = &files;
        services.shellOpener = &shell;
        QCOMPARE(int(openHomepageInBrowser(HomepageBrowser(browser), QUrl(homepage), services,
                                           localAppData)),
                 opening);
        // An empty list means that no process may start and the URL opener must get the unchanged
        // address exactly once.
        if (started.isEmpty()) {
            QVERIFY(processes.starts.empty());
            QCOMPARE(shell.opened, std::vector<std::string>{homepage.toStdString()});
            return;
        }
        QCOMPARE(int(processes.starts.size()), 1);
        // The first entry of the expected list is the program, the rest are its arguments in
        // order.
        QCOMPARE(processes.starts.front().program, started.first().toStdString());
        QCOMPARE(processes.starts.front().arguments, strings(started.mid(1)));
        QVERIFY(shell.opened.empty());
    }
};

QTEST_GUILESS_MAIN(TestRemoteSupport)
#include "tst_remotesupport.moc"
