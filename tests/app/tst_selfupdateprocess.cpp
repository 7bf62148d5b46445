#include "launcherprocess.h"
#include "standinservice.h"
#include "standinupdatesite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The launcher program itself, as a member starts it, while the stand-in publishes a newer
// version: the process must end on its own with the code the update gives it.
class TestSelfUpdateProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newerVersionEndsTheProcessWithCodeZero()
    {
        QString error;
        auto state = StandinState::fromFile(QStringLiteral(KAVNIR_STANDIN_DEMO_FIXTURE), &error);
        QVERIFY2(state, qPrintable(error));
        StandinService service(std::move(*state));
        auto *site = new StandinUpdateSite(service);
        site->publishNewerVersion();
        QVERIFY(service.listen(0));

        // A folder of its own: the installer lands in `temp` beside the program.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = copyMemberLauncherFolder(folder.filePath(u"launcher"_qs));
        QVERIFY(!program.isEmpty());
        LauncherProcess launcher(service.baseUrl(), QStringLiteral(KAVNIR_STANDIN_CA_FILE),
                                 program);
        launcher.start();
        // The stand-in answers on this thread, so the wait keeps the event loop turning.
        QVERIFY(launcher.waitForExit(60000));
        QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.process().exitCode(), 0);

        const QString installLog = folder.filePath(u"launcher/temp/kavnir_update_install.log"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(readText(installLog).contains(u'\n'), 10000);
        QVERIFY2(readText(installLog).startsWith(u"ran elevated=yes silent=yes"_qs),
                 qPrintable(readText(installLog)));
        QCOMPARE(site->count(u"download/kavnir_setup.exe"_qs), 1);
        QVERIFY(launcher.openedAddresses().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSelfUpdateProcess)
#include "tst_selfupdateprocess.moc"
