/*
 * Turns ledger entries into text and decides the name and default folder of the daily files. The
 * functions keep no state, so the file writer can call them from its own thread.
 */
#include "ledger/ledgerline.h"

#include <QDir>
#include <QStandardPaths>

namespace kavnir {

QString sessionEventLevelName(SessionEventLevel level)
{
    switch (level) {
    case SessionEventLevel::info:
        return u"INFO"_qs;
    case SessionEventLevel::success:
        return u"SUCCESS"_qs;
    case SessionEventLevel::warning:
        return u"WARNING"_qs;
    case SessionEventLevel::error:
        return u"ERROR"_qs;
    case SessionEventLevel::system:
        return u"SYSTEM"_qs;
    }
    // Reached only for a value outside the enumerators.
    return u"INFO"_qs;
}

QString formatLedgerLine(const SessionEvent &event)
{
    // An entry with code 4301 reads "[09:05:03.007] #12 [NET] ERROR code=4301 | title | detail";
    // the code and detail parts vanish when unset or empty.
    QString line = u'[' + event.time.time().toString(u"HH:mm:ss.zzz") + u"] #" +
                   QString::number(event.sequence) + u" [" + event.category + u"] " +
                   sessionEventLevelName(event.level);
    if (event.code)
        line += u" code=" + QString::number(*event.code);
    line += u" | " + event.title;
    if (!event.detail.isEmpty())
        line += u" | " + event.detail;
    return line;
}

QString formatLedgerLines(const QList<SessionEvent> &events)
{
    QStringList lines;
    lines.reserve(events.size());
    for (const SessionEvent &event : events)
        lines.append(formatLedgerLine(event));
    // No line break follows the last line, and an empty list gives an empty text.
    return lines.join(u"\r\n"_qs);
}

QString ledgerFileName(const QDate &day)
{
    return u"session_" + day.toString(u"yyyyMMdd") + u".log";
}

QString defaultLedgerFolder()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
#ifndef Q_OS_WIN
    // Linux has no LOCALAPPDATA of its own; its nearest equivalent keeps the stand-in
    // build writing its logs somewhere a tester can find them.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    // Returned empty rather than as a relative path; the file writer skips entries whose folder is
    // empty.
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(u"KAVNIR/logs"_qs);
}

} // namespace kavnir
