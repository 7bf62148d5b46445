#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

class QLocalSocket;

namespace kavnir::test {

// The launcher as the build makes it for a member: the program in its folder, with its
// qml folder, its connector and, in a test build, the shared libraries beside it.
QString memberLauncherProgram();
// The folder that holds it all.
QString memberLauncherFolder();
// Copies that whole folder into `target` (for a run that writes beside the program, such
// as the self-update's `temp`); the program's path in the copy, empty when it failed.
QString copyMemberLauncherFolder(const QString &target);

// A launcher process that a test starts and drives from outside. It runs `program` with
// the test's own user folders, pointed at the stand-in service, with a stand-in for the
// member's browser on its path that writes down every address it is asked to open, and
// with the test's hand in it: a generic input plugin through which the test looks for
// controls by view key and clicks and types as a member would. Every wait is bounded and
// keeps this thread's event loop turning, where an in-process stand-in answers.
class LauncherProcess
{
public:
    LauncherProcess(const QUrl &serviceHost, const QString &serviceCaFile,
                    const QString &program = memberLauncherProgram());
    // Kills a launcher that is still running.
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess &) = delete;
    LauncherProcess &operator=(const LauncherProcess &) = delete;

    void start(const QStringList &arguments = {},
               const QProcessEnvironment &moreVariables = QProcessEnvironment());
    QProcess &process() { return m_process; }

    // Waits until the control of the view key is shown.
    bool waitUntilShown(const QString &viewKey, int timeoutMs = 10000);
    // Waits until it is shown, then clicks it.
    bool click(const QString &viewKey, int timeoutMs = 10000);
    // Waits until the field is shown, clicks it and types the text key by key.
    bool type(const QString &viewKey, const QString &text, int timeoutMs = 10000);
    // The text of the control of the view key as it is shown now; none when it is not.
    std::optional<QString> textOf(const QString &viewKey, int timeoutMs = 10000);
    // Waits until the process has ended; true when it did in time.
    bool waitForExit(int timeoutMs);
    // The addresses the launcher asked the member's browser to open, in order.
    QStringList openedAddresses() const;

private:
    std::optional<QString> ask(const QString &command, int timeoutMs);
    bool waitForHand(int timeoutMs);

    QTemporaryDir m_folder;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_hand;
    QProcess m_process;
    QProcessEnvironment m_environment;
};

} // namespace kavnir::test
