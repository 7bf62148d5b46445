/*
 * Kills a small launcher process and watches whether the connector it started ends as well. The
 * test fills a temporary folder with a connector and its scenario, runs the helper program on that
 * folder and reads the connector's process id from its output. From then on it follows that id
 * through /proc. The id is kept in a member so that cleanup, which Qt Test runs after the test
 * method even when a check failed, can still find the process.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// The connector must end with the launcher even when the launcher is killed outright.
class TestConnectorLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void connectorEndsWhenTheLauncherIsKilled();

private:
    static bool isRunning(qint64 pid);

    // 0 means that no connector is known. It must not reach kill(), where 0 addresses the test's
    // own process group.
    qint64 m_connector = 0;
};

// A zombie has ended; only whoever reaps it is missing.
bool TestConnectorLifetime::isRunning(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_qs.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself contain a closing one, so the last is
    // searched for. In "12 (a) b) Z 1" the state letter comes two characters after it.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

void TestConnectorLifetime::cleanup()
{
    // A connector that outlived its launcher must not outlive the test as well.
    if (m_connector > 0 && isRunning(m_connector))
        ::kill(pid_t(m_connector), SIGKILL);
    m_connector = 0;
}

void TestConnectorLifetime::connectorEndsWhenTheLauncherIsKilled()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR),
                        folder.filePath(u"VaskelV4.exe"_qs)));
    const QString scenario = folder.filePath(u"scenario.txt"_qs);
    QFile scenarioFile(scenario);
    QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
    scenarioFile.write("out KAVNIR_EVENT:PROCESS_READY\nserve");
    // Closing writes the buffered text to disk before the connector can read it.
    scenarioFile.close();

    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KAVNIR_STANDIN_SCENARIO"_qs, scenario);
    launcher.setProcessEnvironment(environment);
    // Passes the launcher's error messages through to the test output and keeps them out of the
    // stream the id is read from.
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.start(QString::fromUtf8(KAVNIR_CONNECTOR_PARENT), {folder.path()});
    QVERIFY(launcher.waitForStarted(10000));
    // An early exit ends the wait too, so a failed launch shows at once in the check of the line.
    QTRY_VERIFY_WITH_TIMEOUT(launcher.canReadLine() || launcher.state() == QProcess::NotRunning,
                             15000);
    const QByteArray line = launcher.readLine().trimmed();
    QVERIFY2(line.startsWith("CONNECTOR "), line.constData());
    // "CONNECTOR " is 10 characters long. Text that is not a number gives 0, which the next check
    // rejects.
    m_connector = line.mid(10).toLongLong();
    QVERIFY(m_connector > 0);
    QVERIFY(isRunning(m_connector));

    // On Unix this sends SIGKILL, so no handler or destructor in the launcher gets to stop the
    // connector.
    launcher.kill();
    QVERIFY(launcher.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(m_connector), 5000);
}

QTEST_GUILESS_MAIN(TestConnectorLifetime)
#include "tst_connectorlifetime.moc"
