/*
 * Plays a list of text steps that write output lines and files, wait, end the process or answer
 * commands. play() splits each line into a verb and the rest, and playStep() carries it out,
 * calling back into play() for presets. Commands arrive as a request file in the player's folder
 * and are answered through an acknowledgement file, but only while a serve or await-file step is
 * polling. Earlier steps set the answers and flags that this polling uses.
 */
#include "scenarioplayer.h"

#include "scenariopresets.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace kavnir::standin {

namespace {

const QString requestFileName = u"zzzviewer_request.txt"_qs;
const QString ackFileName = u"zzzviewer_ack.txt"_qs;
constexpr unsigned long commandPollMs = 50;

// Turns a backslash followed by "n" into a line break, so that a step on one line can write
// several.
QByteArray unescaped(const QString &text)
{
    QString result = text;
    result.replace(u"\\n"_qs, u"\n"_qs);
    return result.toUtf8();
}

// The flush makes each piece visible to the reader at once, even an unfinished line or one written
// just before a crash.
void writeTo(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

ScenarioPlayer::ScenarioPlayer(QDir folder, OpenedLaunchContext context, QStringList arguments)
    : m_folder(std::move(folder))
    , m_context(std::move(context))
    , m_arguments(std::move(arguments))
{
    // Both commands succeed by default; an "answer" step for the same command replaces the entry.
    m_answers.insert(u"GRACEFUL_EXIT"_qs, Answer{u"OK"_qs, {}});
    m_answers.insert(u"RESTORE"_qs, Answer{u"OK"_qs, {}});
}

QStringList ScenarioPlayer::healthySteps()
{
    return {u"out KAVNIR_EVENT:PROCESS_READY"_qs,
            u"write zzzstart.txt started"_qs,
            u"append stremlog.txt connector started\\n"_qs,
            u"sleep 200"_qs,
            u"out KAVNIR_EVENT:FIRST_FRAME"_qs,
            u"append stremlog.txt first frame shown\\n"_qs,
            u"sleep 300"_qs,
            u"out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed"_qs,
            u"write success.txt ok"_qs,
            u"serve"_qs};
}

// Stops at the first step that returns false and passes on its exit code; running out of steps
// gives 0.
int ScenarioPlayer::play(const QStringList &steps)
{
    for (const QString &line : steps) {
        const QString step = line.trimmed();
        if (step.isEmpty() || step.startsWith(u'#')) {
            continue;
        }
        // "sleep 200" becomes the verb "sleep" and the rest "200"; "serve" has an empty rest.
        const qsizetype space = step.indexOf(u' ');
        const QString verb = space < 0 ? step : step.left(space);
        const QString rest = space < 0 ? QString() : step.mid(space + 1);
        int exitCode = 0;
        if (!playStep(verb, rest, exitCode)) {
            return exitCode;
        }
    }
    return 0;
}

bool ScenarioPlayer::playStep(const QString &verb, const QString &rest, int &exitCode)
{
    // For "write success.txt ok" the first word is "success.txt" and what follows it is "ok".
    const QString firstWord = rest.section(u' ', 0, 0);
    const QString afterFirstWord = rest.section(u' ', 1);
    if (verb == u"out") {
        writeTo(stdout, unescaped(rest) + '\n');
    } else if (verb == u"out-partial") {
        writeTo(stdout, unescaped(rest));
    } else if (verb == u"err") {
        writeTo(stderr, unescaped(rest) + '\n');
    } else if (verb == u"write") {
        writeFileAtOnce(firstWord, unescaped(afterFirstWord));
    } else if (verb == u"append") {
        appendFile(firstWord, unescaped(afterFirstWord));
    } else if (verb == u"sleep") {
        QThread::msleep(rest.toULong());
    } else if (verb == u"exit") {
        exitCode = rest.toInt();
        return false;
    } else if (verb == u"crash") {
        // A sanitizer's own fault handler would turn the crash into an ordinary exit.
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    } else if (verb == u"hang") {
        for (;;) {
            QThread::sleep(3600);
        }
    } else if (verb == u"answer") {
        // "answer RESTORE FAILED busy now" stores the status "FAILED" and the message "busy now".
        // The status "none" leaves the request without an acknowledgement.
        m_answers.insert(
            firstWord, Answer{afterFirstWord.section(u' ', 0, 0), afterFirstWord.section(u' ', 1)});
    } else if (verb == u"keep-running-after-exit") {
        m_keepRunningAfterExit = true;
    } else if (verb == u"close-after-restore") {
        m_closeAfterRestoreMs = rest.toInt();
    } else if (verb == u"preset") {
        const QStringList steps = scenarioPreset(rest.trimmed());
        if (steps.isEmpty()) {
            writeTo(stderr, "standin: unknown preset " + rest.toUtf8() + '\n');
            exitCode = 2;
            return false;
        }
        // The preset takes over: false is returned even when its steps run out, so the lines after
        // it in the calling scenario are not played.
        exitCode = play(steps);
        return false;
    } else if (verb == u"on-pin") {
        // A step that only the seat of one PIN plays: one seat of the fixture can fail
        // while the others work.
        const QString step = afterFirstWord.trimmed();
        // With "on-pin 1234 exit 3", only a context holding the exact option "/pincode=1234" plays
        // "exit 3". The inner step's result is returned, so it can end the scenario too.
        if (m_context.optionList.contains(u"/pincode="_qs + firstWord)) {
            const qsizetype space = step.indexOf(u' ');
            return playStep(space < 0 ? step : step.left(space),
                            space < 0 ? QString() : step.mid(space + 1), exitCode);
        }
    } else if (verb == u"serve") {
        serve();
    } else if (verb == u"await-file") {
        awaitFile(rest.trimmed());
    } else if (verb == u"close-window") {
        if (!closeWindow()) {
            exitCode = 0;
            return false;
        }
    } else if (verb == u"dump-context") {
        writeFileAtOnce(rest, m_context.json);
    } else if (verb == u"dump-argv") {
        // The number of arguments comes first, then the working directory, then one argument a
        // line.
        const QString dump = QString::number(m_arguments.size()) + u'\n' + QDir::currentPath() +
                             u'\n' + m_arguments.join(u'\n');
        writeFileAtOnce(rest, dump.toUtf8());
    } else {
        writeTo(stderr, "standin: unknown step " + verb.toUtf8() + '\n');
        exitCode = 2;
        return false;
    }
    return true;
}

// Does not return: the process ends here once a graceful exit has been acknowledged, so steps
// after "serve" are not reached.
void ScenarioPlayer::serve()
{
    for (;;) {
        if (answerPendingCommand()) {
            QThread::msleep(commandPollMs);
            std::exit(0);
        }
        QThread::msleep(commandPollMs);
    }
}

void ScenarioPlayer::awaitFile(const QString &name)
{
    const QString path = m_folder.filePath(name);
    // Commands are still answered during the wait, so a graceful exit can end the process here as
    // well.
    while (!QFile::exists(path)) {
        if (answerPendingCommand()) {
            QThread::msleep(commandPollMs);
            std::exit(0);
        }
        QThread::msleep(commandPollMs);
    }
    // Removing the file lets a later wait for the same name need a new one.
    QFile::remove(path);
}

// True when the connector goes on: a viewer of modes 21 and 22 outlives its window.
bool ScenarioPlayer::closeWindow()
{
    writeTo(
        stdout,
        u"KAVNIR_EVENT:VIEW_CLOSED|4400|사용자가 원격 화면 닫기 버튼을 눌렀습니다.\n"_qs.toUtf8());
    // The viewer also notes the close in its stream log, just after the output line.
    appendFile(u"stremlog.txt"_qs, "Window close event\n");
    const int mode = gameMode();
    if (mode == 21 || mode == 22) {
        return true;
    }
    QThread::msleep(300);
    return false;
}

int ScenarioPlayer::gameMode() const
{
    // The context's options are searched before the command-line arguments, and the first match
    // wins. The prefix has 10 characters, so "/gamemode=21" gives 21; no match gives 0.
    for (const QString &entry : m_context.optionList + m_arguments) {
        if (entry.startsWith(u"/gamemode="_qs)) {
            return entry.mid(10).toInt();
        }
    }
    return 0;
}

// Answers the request file when there is one; true once GRACEFUL_EXIT has been
// acknowledged and the connector should end.
bool ScenarioPlayer::answerPendingCommand()
{
    QFile request(m_folder.filePath(requestFileName));
    if (!request.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QStringList parts = QString::fromUtf8(request.readAll()).trimmed().split(u'|');
    request.close();
    // The request is removed before it is looked at, so it is handled once, even when it is
    // malformed or its answer is "none".
    request.remove();
    if (parts.size() < 2) {
        return false;
    }
    const QString &command = parts.at(0);
    const QString &id = parts.at(1);
    const Answer answer = m_answers.value(command, Answer{u"UNKNOWN_COMMAND"_qs, {}});
    if (answer.status == u"none") {
        return false;
    }
    // The request "RESTORE|7" is answered with "OK|RESTORE|7", followed by another bar and the
    // message if there is one. A command with no stored answer gives "UNKNOWN_COMMAND" as its
    // status.
    QString ack = answer.status + u'|' + command + u'|' + id;
    if (!answer.message.isEmpty()) {
        ack += u'|' + answer.message;
    }
    writeFileAtOnce(ackFileName, ack.toUtf8());
    // The acknowledgement is already written, so the launcher can see the restore succeed before
    // the window closes. Resetting the delay to -1 makes this happen once for each
    // "close-after-restore" step.
    if (command == u"RESTORE" && answer.status == u"OK" && m_closeAfterRestoreMs >= 0) {
        QThread::msleep(ulong(m_closeAfterRestoreMs));
        m_closeAfterRestoreMs = -1;
        closeWindow();
    }
    return command == u"GRACEFUL_EXIT" && answer.status == u"OK" && !m_keepRunningAfterExit;
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader polling for the name
// does not find half the content.
void ScenarioPlayer::writeFileAtOnce(const QString &name, const QByteArray &content) const
{
    QSaveFile file(m_folder.filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}

// Adds to the file in place and creates it when it does not exist yet.
void ScenarioPlayer::appendFile(const QString &name, const QByteArray &content) const
{
    QFile file(m_folder.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(content);
    }
}

} // namespace kavnir::standin
