/*
 * Starts the launcher as a separate process and drives it over a local socket. The constructor
 * opens the socket and prepares the environment that leads the launcher to it and to the test's
 * service; start then runs the program. A command is one line sent by ask, which first waits for
 * the launcher to connect and then for a one-line answer. click and type build on waitUntilShown,
 * and a lost connection ends the wait for an answer early.
 */
#include "launcherprocess.h"

#include "service/serviceendpoint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QUuid>

namespace kavnir::test {

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeScript(const QString &path, const QByteArray &text)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size())
        return false;
    script.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool copyFolder(const QDir &from, const QDir &to)
{
    if (!to.mkpath(u"."_qs))
        return false;
    const QFileInfoList entries =
        from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString target = to.filePath(entry.fileName());
        // QFile::copy does not overwrite, so the copy fails if the target already has a file of
        // that name. The first failure ends the whole copy and leaves the entries made so far.
        const bool copied = entry.isDir() ? copyFolder(QDir(entry.filePath()), QDir(target))
                                          : QFile::copy(entry.filePath(), target);
        if (!copied)
            return false;
    }
    return true;
}

} // namespace

QString copyMemberLauncherFolder(const QString &target)
{
    if (!copyFolder(QDir(memberLauncherFolder()), QDir(target)))
        return {};
    return QDir(target).filePath(QFileInfo(memberLauncherProgram()).fileName());
}

QString memberLauncherProgram()
{
    return QStringLiteral(KAVNIR_LAUNCHER);
}

QString memberLauncherFolder()
{
    return QFileInfo(memberLauncherProgram()).absolutePath();
}

LauncherProcess::LauncherProcess(const QUrl &serviceHost, const QString &serviceCaFile,
                                 const QString &program)
{
    m_process.setProgram(program);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString name = u"kavnir-hand-"_qs + QUuid::createUuid().toString(QUuid::Id128);
    if (!m_server.listen(name))
        qWarning("the test's hand found no place to listen");
    // The first connection becomes the hand, and a further one is left pending while that socket
    // lives. The slot runs only when this thread's event loop turns, so a wait for the hand must
    // turn it.
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
        if (!m_hand)
            m_hand = m_server.nextPendingConnection();
    });

    QDir(m_folder.path()).mkpath(u"bin"_qs);
    const QString opened = m_folder.filePath(u"opened.txt"_qs);
    if (!writeScript(m_folder.filePath(u"bin/xdg-open"_qs),
                     "#!/bin/sh\necho \"$1\" >> \"" + opened.toUtf8() + "\"\n"))
        qWarning("the member's browser stand-in could not be written");

    m_environment = QProcessEnvironment::systemEnvironment();
    // Put in front, so the script is found before an installed xdg-open.
    m_environment.insert(u"PATH"_qs,
                         m_folder.filePath(u"bin"_qs) + u':' + m_environment.value(u"PATH"_qs));
    m_environment.insert(QString::fromLatin1(serviceHostEnvironment), serviceHost.toString());
    m_environment.insert(QString::fromLatin1(serviceCaFileEnvironment), serviceCaFile);
    m_environment.insert(u"QT_PLUGIN_PATH"_qs, QStringLiteral(KAVNIR_TEST_PLUGIN_DIR));
    m_environment.insert(u"QT_QPA_GENERIC_PLUGINS"_qs,
                         u"kavnirremotehand:"_qs + m_server.fullServerName());
}

LauncherProcess::~LauncherProcess()
{
    // The launcher must be gone before the socket and the folder with its xdg-open script are
    // destroyed with the members.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void LauncherProcess::start(const QStringList &arguments, const QProcessEnvironment &moreVariables)
{
    QProcessEnvironment environment = m_environment;
    // Inserted last, so a variable given by the caller wins over the prepared one of the same
    // name; m_environment itself stays unchanged for the next start.
    environment.insert(moreVariables);
    m_process.setProcessEnvironment(environment);
    m_process.setArguments(arguments);
    m_process.start();
}

bool LauncherProcess::waitForHand(int timeoutMs)
{
    // Ends early when the process is not running, so a crash at start-up, or a call before start,
    // fails at once instead of using up the time.
    return QTest::qWaitFor([this] { return m_hand || m_process.state() == QProcess::NotRunning; },
                           timeoutMs) &&
           m_hand;
}

std::optional<QString> LauncherProcess::ask(const QString &command, int timeoutMs)
{
    if (!waitForHand(timeoutMs))
        return std::nullopt;
    m_hand->write(command.toUtf8() + '\n');
    m_hand->flush();
    const bool answered = QTest::qWaitFor(
        [this] {
            return !m_hand || m_hand->canReadLine() ||
                   m_hand->state() != QLocalSocket::ConnectedState;
        },
        timeoutMs);
    // The connection's state is not tested here, so an answer that came just before a disconnect
    // is still read.
    if (!answered || !m_hand || !m_hand->canReadLine())
        return std::nullopt;
    return QString::fromUtf8(m_hand->readLine()).trimmed();
}

bool LauncherProcess::waitUntilShown(const QString &viewKey, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        // A question is given only the time that is left: 9400 ms into a limit of 10000 ms, it
        // gets 600 ms.
        const std::optional<QString> shown =
            ask(u"shown\t"_qs + viewKey, int(timeoutMs - elapsed.elapsed()));
        if (!shown)
            return false;
        if (*shown == u"yes")
            return true;
        QTest::qWait(50);
    }
    return false;
}

bool LauncherProcess::click(const QString &viewKey, int timeoutMs)
{
    return waitUntilShown(viewKey, timeoutMs) && ask(u"click\t"_qs + viewKey, timeoutMs) == u"ok";
}

bool LauncherProcess::type(const QString &viewKey, const QString &text, int timeoutMs)
{
    return waitUntilShown(viewKey, timeoutMs) &&
           ask(u"type\t"_qs + viewKey + u'\t' + text, timeoutMs) == u"ok";
}

std::optional<QString> LauncherProcess::textOf(const QString &viewKey, int timeoutMs)
{
    const std::optional<QString> answer = ask(u"text\t"_qs + viewKey, timeoutMs);
    if (!answer || !answer->startsWith(u"text\t"))
        return std::nullopt;
    // Drops the five characters of the word text and its tab, then turns each backslash followed
    // by n back into a line break.
    return answer->mid(5).replace(u"\\n"_qs, u"\n"_qs);
}

bool LauncherProcess::waitForExit(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

QStringList LauncherProcess::openedAddresses() const
{
    // With no file yet, readText gives an empty string, and skipping empty parts makes that an
    // empty list, not a list of one empty string.
    return readText(m_folder.filePath(u"opened.txt"_qs)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace kavnir::test
