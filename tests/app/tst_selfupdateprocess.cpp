#include "service/serviceendpoint.h"
#include "standinservice.h"
#include "standinupdatesite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;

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

        // Its own folder (the installer lands in `temp` beside it) and its own user folders.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString launcher = folder.filePath(u"kavnir_launcher"_qs);
        QVERIFY(QFile::copy(QStringLiteral(KAVNIR_LAUNCHER), launcher));
        for (const QString &name :
             {u"config"_qs, u"data"_qs, u"cache"_qs, u"runtime"_qs, u"bin"_qs})
            QVERIFY(QDir(folder.path()).mkpath(name));
        QFile::setPermissions(folder.filePath(u"runtime"_qs),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Whatever the launcher would open in a browser is written down instead.
        const QString opened = folder.filePath(u"opened.txt"_qs);
        const QString opener = folder.filePath(u"bin/xdg-open"_qs);
        {
            QFile script(opener);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho \"$1\" >> \"" + opened.toUtf8() + "\"\n");
        }
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        environment.insert(u"XDG_CONFIG_HOME"_qs, folder.filePath(u"config"_qs));
        environment.insert(u"XDG_DATA_HOME"_qs, folder.filePath(u"data"_qs));
        environment.insert(u"XDG_CACHE_HOME"_qs, folder.filePath(u"cache"_qs));
        environment.insert(u"XDG_RUNTIME_DIR"_qs, folder.filePath(u"runtime"_qs));
        environment.insert(u"PATH"_qs,
                           folder.filePath(u"bin"_qs) + u':' + environment.value(u"PATH"_qs));
        environment.insert(QString::fromLatin1(serviceHostEnvironment),
                           service.baseUrl().toString());
        environment.insert(QString::fromLatin1(serviceCaFileEnvironment),
                           QStringLiteral(KAVNIR_STANDIN_CA_FILE));

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(launcher, {});
        QVERIFY(process.waitForStarted(10000));
        // The stand-in answers on this thread, so the wait keeps the event loop turning.
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        const QString installLog = folder.filePath(u"temp/kavnir_update_install.log"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(readText(installLog).contains(u'\n'), 10000);
        QVERIFY2(readText(installLog).startsWith(u"ran elevated=yes silent=yes"_qs),
                 qPrintable(readText(installLog)));
        QCOMPARE(site->count(u"download/kavnir_setup.exe"_qs), 1);
        QVERIFY(!QFile::exists(opened));
    }
};

QTEST_GUILESS_MAIN(TestSelfUpdateProcess)
#include "tst_selfupdateprocess.moc"
