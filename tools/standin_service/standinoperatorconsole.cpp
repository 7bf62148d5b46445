/*
 * Takes operator commands from standard input within the Qt event loop and ends a member's seat
 * session on demand. The notifier wakes `readInput`, which gathers bytes in `m_buffer` and hands
 * each complete line that is not blank to `run`. From there `endMemberSession` changes the
 * service's state and pushes the command to the control channel, and the resulting text goes out
 * through `m_report`.
 */
#include "standinoperatorconsole.h"

#include "standincontrolchannel.h"
#include "standinservice.h"

#include <QDateTime>
#include <QJsonObject>

#include <unistd.h>

namespace kavnir::standin {

namespace {

// What an operator's kick tells the launcher: the seat session ended by the service.
QJsonObject terminateCommand(const QString &sessionKey, const QString &commandId)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                       {QStringLiteral("action"), QStringLiteral("terminate_session")},
                       {QStringLiteral("ts"), double(QDateTime::currentMSecsSinceEpoch())},
                       {QStringLiteral("data"),
                        QJsonObject{{QStringLiteral("command_id"), commandId},
                                    {QStringLiteral("ttl_sec"), 60},
                                    {QStringLiteral("targets"),
                                     QJsonObject{{QStringLiteral("session_key"), sessionKey}}}}}};
}

} // namespace

StandinOperatorConsole::StandinOperatorConsole(StandinService &service,
                                               std::function<void(const QString &)> report,
                                               QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_report(std::move(report))
    , m_input(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_input, &QSocketNotifier::activated, this, &StandinOperatorConsole::readInput);
}

void StandinOperatorConsole::readInput()
{
    char chunk[512];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero means the input ended, a negative count that the read failed. The notifier has to be
    // switched off, since an input at its end stays readable and would wake this slot again and
    // again.
    if (count <= 0) {
        m_input.setEnabled(false);
        return;
    }
    m_buffer.append(chunk, count);
    qsizetype end = 0;
    // One read may bring several lines or only part of one. If `end U1`, a newline and `end U`
    // arrive together, the first is run and `end U` waits in the buffer for its own newline.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        if (!line.isEmpty())
            run(line);
    }
}

void StandinOperatorConsole::run(const QString &line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 2 && words.first() == u"end") {
        m_report(endMemberSession(words.at(1)));
        return;
    }
    m_report(QStringLiteral("operator: unknown command (end USERID)"));
}

QString StandinOperatorConsole::endMemberSession(const QString &userId)
{
    StandinState &state = m_service.state();
    for (const StandinSeatSession &listed : state.seatSessions()) {
        if (listed.userId != userId || listed.ended)
            continue;
        // Copied so that nothing below depends on `listed` once the session's state changes.
        const QString sessionKey = listed.sessionKey;
        // The seat session as its own record, before the push that may make the launcher
        // ask about it.
        if (StandinSeatSession *session = state.seatSession(sessionKey)) {
            state.endSeatSession(*session, QStringLiteral("관리자 종료"), 9,
                                 QStringLiteral("ADMIN_FORCE_END"));
        }
        // Padded to four digits: the first command gets `OPERATOR-END-0001`.
        const QString commandId =
            QStringLiteral("OPERATOR-END-%1").arg(++m_commandCount, 4, 10, QLatin1Char('0'));
        const int sockets =
            m_service.controlChannel().push(sessionKey, terminateCommand(sessionKey, commandId));
        return QStringLiteral("operator end %1 sockets=%2").arg(userId).arg(sockets);
    }
    return QStringLiteral("operator end %1: no running seat session").arg(userId);
}

} // namespace kavnir::standin
