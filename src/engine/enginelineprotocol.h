#pragma once

#include "engine/engineevent.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

namespace kavnir {

// The Windows exit code of a process that died of an access violation (0xC0000005).
inline constexpr int accessViolationExitCode = -1073741819;

// An engine error number as a legacy failure code: the absolute value; 400..9999
// stay, 1..399 gain 4000, anything else gives the default.
int normalizeEngineCode(qint64 number, int defaultCode = 4499);

// One trimmed standard-output line of the connector as an event, when it is one.
// An input fallback comes back as such; whether it applies is the supervisor's call.
std::optional<EngineEvent> parseEngineStdoutLine(const QString &line);

// One standard-error line: only "[ERR<number>] <message>" is an event (a failure).
std::optional<EngineEvent> parseEngineStderrLine(const QString &line);

// The failure an error report stands for. The last CODE=<number> entry counts once
// its line is complete or the file has settled, so a report still being written is
// never read as a shorter number; a report without a code counts only once settled.
std::optional<EngineEvent> parseErrorFileText(const QString &text, bool settled);

// Whether the connector's stream log reports a closed view in the fresh bytes. The
// carry is the tail of the bytes read before, so a signal written across two reads
// is still found, while one found already is not found again.
bool streamLogHasCloseSignal(const QByteArray &carry, const QByteArray &fresh);

// How much of the bytes read must be carried into the next search.
QByteArray streamLogCarry(const QByteArray &carry, const QByteArray &fresh);

// The exit code the launcher acts on. Windows reports a crash in the exit code
// itself; a POSIX child that dies of a fault signal is reported the same way, so the
// access-violation handling applies to it too.
int connectorExitCode(int exitCode, QProcess::ExitStatus status);

} // namespace kavnir
