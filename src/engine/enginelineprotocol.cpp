/*
 * Translates what the connector leaves behind into EngineEvent values: output lines, error output,
 * the error report, the stream log and the exit code. The functions keep no state between calls; a
 * caller that reads in pieces passes the carry or the settled flag itself. Text that matches no
 * known form gives nullopt, and failure numbers go through normalizeEngineCode so that they land
 * in one range. Whether an event is still wanted is decided elsewhere.
 */
#include "engine/enginelineprotocol.h"

#include "common/anchoredpattern.h"
#include "engine/launchvaluenormalizers.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <csignal>
#include <limits>

namespace kavnir {

namespace {

using Type = EngineRuntimeEventType;

const QString eventPrefix = u"KAVNIR_EVENT:"_qs;
const QString inputFallbackLine = u"KAVNIR_INPUT_FALLBACK|11"_qs;
const QString viewClosedMessage = u"원격 화면 창 닫힘 신호가 확인되었습니다."_qs;

// The carry length follows from the longest entry, so a longer signal can be added without
// changing the search.
constexpr std::array<const char *, 5> closeSignals{"Window close event", "SDL_QUIT received",
                                                   "Toolbar X clicked", "Ctrl+Alt+Shift+Q",
                                                   "=== SESSION ENDED ==="};

qsizetype longestCloseSignal()
{
    qsizetype longest = 0;
    for (const char *signal : closeSignals) {
        longest = std::max(longest, qsizetype(qstrlen(signal)));
    }
    return longest;
}

EngineEvent eventOf(Type type, int code, const QString &message, const QString &source)
{
    return EngineEvent{type, code, message, source};
}

} // namespace

// For example, -4001 gives 4001 and 37 gives 4037, while 0 and 10000 give the default.
int normalizeEngineCode(qint64 number, int defaultCode)
{
    // The lowest qint64 has no positive counterpart, so negating it would overflow.
    if (number == std::numeric_limits<qint64>::min()) {
        return defaultCode;
    }
    const qint64 magnitude = number < 0 ? -number : number;
    if (magnitude >= 10000 || magnitude == 0) {
        return defaultCode;
    }
    if (magnitude >= 400) {
        return int(magnitude);
    }
    return 4000 + int(magnitude);
}

std::optional<EngineEvent> parseEngineStdoutLine(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    if (line == inputFallbackLine) {
        return eventOf(Type::inputFallback, 0,
                       u"원격 HID 입력을 사용할 수 없어 11번 기본 입력으로 자동 전환했습니다."_qs,
                       u"stdout:INPUT_FALLBACK"_qs);
    }
    if (!line.startsWith(eventPrefix)) {
        return std::nullopt;
    }
    const QString rest = line.mid(eventPrefix.size()).trimmed();
    if (rest == u"PROCESS_READY") {
        return eventOf(Type::processReady, 0, {}, u"stdout:PROCESS_READY"_qs);
    }
    if (rest == u"FIRST_FRAME") {
        return eventOf(Type::firstFrame, 0, {}, u"stdout"_qs);
    }
    const QStringList parts = rest.split(u'|');
    // Splitting always yields at least one part, so the first is there even when nothing follows
    // the prefix.
    const QString kind = parts.at(0).trimmed().toUpper();
    const qint64 code = parts.size() > 1 ? parseIntegerText(parts.at(1)).value_or(0) : 0;
    // Joined again because the message may hold the separator itself: "ERROR|12|a|b" becomes code
    // 4012 with the text "a|b".
    const QString text = parts.size() > 2 ? parts.mid(2).join(u'|').trimmed() : QString();
    const QString source = u"stdout"_qs;
    if (kind == u"VISUAL_OK") {
        return eventOf(Type::visualOk, 0, text, source);
    }
    if (kind == u"VIEW_CLOSED") {
        // Not normalized like an error: a code below 400, such as 12, becomes 4400 rather than
        // 4012.
        const bool ownCode = code > 399 && code <= std::numeric_limits<int>::max();
        return eventOf(Type::viewClosed, ownCode ? int(code) : 4400,
                       text.isEmpty() ? viewClosedMessage : text, source);
    }
    if (kind == u"BLACK_SCREEN") {
        return eventOf(Type::failure, 4001,
                       text.isEmpty() ? u"블랙화면이 감지되었습니다."_qs : text, source);
    }
    if (kind == u"ERROR") {
        return eventOf(Type::failure, normalizeEngineCode(code), text, source);
    }
    return std::nullopt;
}

std::optional<EngineEvent> parseEngineStderrLine(const QString &rawLine)
{
    static const AnchoredPattern shape(u"\\[ERR(-?\\d+)\\]\\s*(.*)"_qs);
    const QRegularExpressionMatch match = shape.match(rawLine.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool fits = false;
    const qint64 number = match.captured(1).toLongLong(&fits);
    // A number too long for qint64 counts as 0 and so ends up as 4499.
    return eventOf(Type::failure, normalizeEngineCode(fits ? number : 0),
                   match.captured(2).trimmed(), u"stderr"_qs);
}

std::optional<EngineEvent> parseErrorFileText(const QString &text, bool settled)
{
    static const QRegularExpression codeEntry(u"CODE\\s*=\\s*(-?\\d+)"_qs,
                                              QRegularExpression::CaseInsensitiveOption);
    // Later entries replace earlier ones, so a report that was appended to yields its newest code.
    QRegularExpressionMatch last;
    for (auto it = codeEntry.globalMatch(text); it.hasNext();) {
        last = it.next();
    }
    const QString source = u"error.txt"_qs;
    if (!last.hasMatch()) {
        if (!settled) {
            return std::nullopt;
        }
        return eventOf(Type::failure, 4499, text.trimmed(), source);
    }
    const QStringView after = QStringView(text).mid(last.capturedEnd(0));
    // An unsettled "CODE=40" may be the start of "CODE=4001", so it gives nothing until a CR or LF
    // follows the digits.
    const bool lineComplete = after.contains(u'\n') || after.contains(u'\r');
    if (!lineComplete && !settled) {
        return std::nullopt;
    }
    bool fits = false;
    const qint64 number = last.captured(1).toLongLong(&fits);
    return eventOf(Type::failure, normalizeEngineCode(fits ? number : 0), text.trimmed(), source);
}

bool streamLogHasCloseSignal(const QByteArray &carry, const QByteArray &fresh)
{
    const QByteArray searched = carry + fresh;
    for (const char *signal : closeSignals) {
        const qsizetype length = qstrlen(signal);
        // Only a signal that ends in the fresh bytes is new.
        for (qsizetype at = searched.indexOf(signal); at >= 0;
             at = searched.indexOf(signal, at + 1)) {
            // With a 20-byte carry, a 17-byte signal at offset 3 ends at 20 and was found in the
            // earlier search; at offset 4 it ends at 21 and is new.
            if (at + length > carry.size()) {
                return true;
            }
        }
    }
    return false;
}

QByteArray streamLogCarry(const QByteArray &carry, const QByteArray &fresh)
{
    const QByteArray searched = carry + fresh;
    // The longest signal has 21 bytes, so 20 are kept: enough to complete any signal that lacks at
    // least its last byte. The old carry is included because several short reads may together hold
    // one signal.
    return searched.right(longestCloseSignal() - 1);
}

int connectorExitCode(int exitCode, QProcess::ExitStatus status)
{
#ifdef Q_OS_UNIX
    // For a crashed child the exit code holds the signal number. Fault signals become the access
    // violation code; others, such as SIGKILL with 9, become 137.
    if (status == QProcess::CrashExit) {
        switch (exitCode) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGTRAP:
        case SIGSYS:
            return accessViolationExitCode;
        default:
            // Ended from outside (our own kill included): the shell's convention.
            return 128 + exitCode;
        }
    }
#else
    Q_UNUSED(status);
#endif
    return exitCode;
}

} // namespace kavnir
