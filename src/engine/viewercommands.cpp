/*
 * Talks to a running viewer process through two text files in the supervisor's folder: a request
 * carrying a command and a fresh id, and an acknowledgement that must repeat both. Stop and
 * restore go through one send function, which checks the process, holds the supervisor's busy flag
 * for the length of the exchange and turns exceptions into a failed result. The exchange polls for
 * the answer until a deadline. The supervisor may be destroyed while a coroutine waits, so its
 * QPointer is tested again before it is used after a wait.
 */
#include "engine/viewercommands.h"

#include "common/launchererror.h"
#include "common/randomkeys.h"
#include "common/signalwait.h"
#include "common/sleep.h"
#include "common/timings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace kavnir {

namespace {

const QString requestFileName = u"zzzviewer_request.txt"_qs;
const QString ackFileName = u"zzzviewer_ack.txt"_qs;

QString errorTextOf(const std::exception &error)
{
    if (const auto *launcherError = dynamic_cast<const LauncherError *>(&error))
        return launcherError->message();
    return QString::fromLocal8Bit(error.what());
}

bool isRunning(const QProcess *process)
{
    return process && process->state() != QProcess::NotRunning;
}

// Replaces the request file in one step, so that the viewer never reads half a
// command; an empty answer means it is in place.
QString writeRequest(const QDir &folder, const QString &command, const QString &id)
{
    const QString requestPath = folder.filePath(requestFileName);
    const QString temporaryPath = requestPath + u'.' + id + u".tmp"_qs;
    // The error text is read before this runs, so removing the temporary file cannot change it. An
    // empty reason is replaced, because an empty return value from writeRequest means success.
    const auto fail = [&temporaryPath](const QString &why) {
        QFile::remove(temporaryPath);
        return why.isEmpty() ? u"unknown error"_qs : why;
    };
    // QFile::rename() does not overwrite, so a leftover request must be gone before the new one
    // can take its name. The old acknowledgement is removed before the request appears, so this
    // can never delete the answer to it.
    for (const QString &path : {folder.filePath(ackFileName), requestPath}) {
        QFile stale(path);
        if (stale.exists() && !stale.remove())
            return fail(stale.errorString());
    }
    QFile temporary(temporaryPath);
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(temporary.errorString());
    const QByteArray line = (command + u'|' + id + u'\n').toUtf8();
    if (temporary.write(line) != line.size() || !temporary.flush()) {
        // Taken before close(), which resets the error text.
        const QString why = temporary.errorString();
        temporary.close();
        return fail(why);
    }
    temporary.close();
    if (!temporary.rename(requestPath))
        return fail(temporary.errorString());
    return {};
}

// The acknowledgement of this command when it is there; a different or unfinished
// answer stays for the next look.
std::optional<ViewerCommandResult> takeAck(const QDir &folder, const QString &command,
                                           const QString &id)
{
    QFile ack(folder.filePath(ackFileName));
    if (!ack.exists() || !ack.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(ack.readAll());
    ack.close();
    std::optional<ViewerCommandResult> answer = readViewerAck(text, command, id);
    if (answer)
        ack.remove();
    return answer;
}

QCoro::Task<ViewerCommandResult> exchange(QPointer<EngineSupervisor> supervisor, QString folderPath,
                                          QString command)
{
    const QString id = newViewerCommandId();
    const QDir folder(folderPath);
    if (!folder.exists())
        co_return ViewerCommandResult{
            false, u"실행 중인 원격 화면 프로그램의 명령 폴더가 사라졌습니다."_qs};
    const QString writeError = writeRequest(folder, command, id);
    if (!writeError.isEmpty())
        co_return ViewerCommandResult{false,
                                      u"원격 화면 명령 파일을 만들지 못했습니다: "_qs + writeError};
    const QDeadlineTimer deadline(timings().viewerCommandWait);
    for (;;) {
        // Looking before testing the deadline means that an answer arriving during the last sleep
        // still counts, and that one look happens even with a wait of zero.
        if (std::optional<ViewerCommandResult> answer = takeAck(folder, command, id))
            co_return *answer;
        if (deadline.hasExpired())
            break;
        co_await sleepAtLeast(timings().viewerCommandPoll);
        // This tests the supervisor, not its process: a viewer that exits without answering ends
        // the loop through the deadline.
        if (!supervisor)
            co_return ViewerCommandResult{false, u"원격 화면 프로세스가 실행 중이 아닙니다."_qs};
    }
    co_return ViewerCommandResult{false, u"원격 화면 명령 응답 시간이 초과되었습니다."_qs};
}

QCoro::Task<bool> waitForExit(QPointer<QProcess> process)
{
    // Shared ownership, because the connection lasts as long as the process and can fire after a
    // timed-out wait has ended this coroutine. The caller has just seen the process running, so
    // process.data() is not null here.
    auto finished = std::make_shared<bool>(false);
    QObject::connect(process.data(), &QProcess::finished, process.data(),
                     [finished] { *finished = true; });
    co_await waitForAnySignal(process.data(), timings().viewerGracefulExitWait,
                              &QProcess::finished);
    co_return *finished;
}

} // namespace

QString newViewerCommandId()
{
    QByteArray bytes = secureRandomBytes(16);
    // The top four bits of byte 6 become the version and the top two bits of byte 8 the variant:
    // 0xAB turns into 0x4B, and 0xFF into 0xBF. The other 122 bits stay random.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) +
           u'-' + hex.mid(20);
}

std::optional<ViewerCommandResult> readViewerAck(const QString &text, const QString &command,
                                                 const QString &id)
{
    // With command RESTORE and id X, "OK|RESTORE|X" is a success, while "OK|RESTORE" has too few
    // parts and gives no answer yet. A first part other than OK counts as a refusal.
    const QStringList parts = text.trimmed().split(u'|');
    if (parts.size() < 3 || parts.at(1) != command || parts.at(2) != id)
        return std::nullopt;
    if (parts.at(0) == u"OK")
        return ViewerCommandResult{true, {}};
    // The message may itself contain the separator, so all parts from the fourth on are joined
    // again: "a|b" comes back whole.
    const QString message = parts.mid(3).join(u'|').trimmed();
    return ViewerCommandResult{false, message.isEmpty() ? u"원격 화면 명령이 거부되었습니다."_qs
                                                        : message};
}

bool hasGfeViewerInPlace(const EngineSupervisor &supervisor)
{
    const int mode = supervisor.gameMode();
    return isRunning(supervisor.process()) && (mode == 21 || mode == 22) &&
           supervisor.gfeViewerClosed();
}

QCoro::Task<ViewerCommandResult> sendViewerCommand(QPointer<EngineSupervisor> supervisor,
                                                   QString command)
{
    if (!supervisor || !isRunning(supervisor->process()))
        co_return ViewerCommandResult{false, u"원격 화면 프로세스가 실행 중이 아닙니다."_qs};
    if (supervisor->commandBusy())
        co_return ViewerCommandResult{false, u"이전 원격 화면 명령을 처리 중입니다."_qs};
    const std::optional<QString> folder = supervisor->folder();
    if (!folder || folder->trimmed().isEmpty())
        co_return ViewerCommandResult{false,
                                      u"실행 중인 원격 화면 프로그램의 명령 경로가 없습니다."_qs};
    // No co_await lies between the busy test and this line, so two callers on the supervisor's
    // thread cannot both pass. Every early return comes before it, and exceptions derived from
    // std::exception are caught below, so those paths also reach the reset.
    supervisor->setCommandBusy(true);
    ViewerCommandResult result;
    try {
        QCoro::Task<ViewerCommandResult> exchanging = exchange(supervisor, *folder, command);
        result = co_await std::move(exchanging);
    } catch (const std::exception &error) {
        result = {false, u"원격 화면 명령 처리 중 오류가 발생했습니다: "_qs + errorTextOf(error)};
    }
    if (supervisor)
        supervisor->setCommandBusy(false);
    co_return result;
}

QCoro::Task<ViewerCommandResult> gracefulStopViewer(QPointer<EngineSupervisor> supervisor)
{
    if (!supervisor || !isRunning(supervisor->process()))
        co_return ViewerCommandResult{true, u"원격 화면 프로세스가 이미 종료되었습니다."_qs};
    // Kept apart from the supervisor, so that the checks after the waits still concern this
    // process even if the supervisor is gone by then.
    const QPointer<QProcess> process = supervisor->process();
    const ViewerCommandResult sent = co_await sendViewerCommand(supervisor, u"GRACEFUL_EXIT"_qs);
    if (!sent.ok) {
        // A viewer may exit before its acknowledgement is read; for a stop that is the wanted
        // result, so the failed exchange is reported as success.
        if (!isRunning(process))
            co_return ViewerCommandResult{
                true, u"원격 화면 프로세스가 명령 처리 중 이미 종료되었습니다."_qs};
        co_return sent;
    }
    if (isRunning(process)) {
        const bool exited = co_await waitForExit(process);
        if (exited)
            co_return ViewerCommandResult{true,
                                          u"GFE 정상 정리와 프로세스 종료를 확인했습니다."_qs};
    }
    // Reached when the process had already ended before the wait, or when the wait saw no finished
    // signal; the process state decides.
    if (!isRunning(process))
        co_return ViewerCommandResult{true, u"GFE 정상 정리 뒤 프로세스 종료를 확인했습니다."_qs};
    co_return ViewerCommandResult{
        false, u"GFE 정상 종료 응답 뒤 프로세스가 4초 안에 종료되지 않았습니다."_qs};
}

QCoro::Task<ViewerCommandResult> restoreViewerInPlace(QPointer<EngineSupervisor> supervisor)
{
    if (!supervisor || !hasGfeViewerInPlace(*supervisor))
        co_return ViewerCommandResult{false, u"복원할 GFE 원격 화면이 없습니다."_qs};
    const ViewerCommandResult restored = co_await sendViewerCommand(supervisor, u"RESTORE"_qs);
    // The closed flag is cleared only after the viewer has confirmed. From then on
    // hasGfeViewerInPlace() is false, so another restore is refused until the window is marked
    // closed again.
    if (restored.ok && supervisor) {
        supervisor->setGfeViewerClosed(false);
        supervisor->rearmViewClosed();
    }
    co_return restored;
}

} // namespace kavnir
