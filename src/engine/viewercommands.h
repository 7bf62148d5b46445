#pragma once

#include "engine/enginesupervisor.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace kavnir {

// The outcome of one exchange with the running viewer; the message says why it failed,
// or what a stop found.
struct ViewerCommandResult
{
    bool ok = false;
    QString message;

    friend bool operator==(const ViewerCommandResult &, const ViewerCommandResult &) = default;
};

// A random version-4 UUID in its lower-case text form.
QString newViewerCommandId();

// The answer in an acknowledgement file's text when it answers `command` with `id`;
// none for an earlier command's answer or a write not yet finished.
std::optional<ViewerCommandResult> readViewerAck(const QString &text, const QString &command,
                                                 const QString &id);

// The supervisor runs a viewer in mode 21 or 22 whose window the member closed; it can
// be shown again without a new connection.
bool hasGfeViewerInPlace(const EngineSupervisor &supervisor);

// Writes the request file beside the running connector and waits a bounded time for its
// acknowledgement. One command at a time: a second one meanwhile is refused at once.
QCoro::Task<ViewerCommandResult> sendViewerCommand(QPointer<EngineSupervisor> supervisor,
                                                   QString command);

// Asks the viewer to end in order and waits a bounded time for its process to go. The
// process is never killed here: a viewer that stays must not be paired again.
QCoro::Task<ViewerCommandResult> gracefulStopViewer(QPointer<EngineSupervisor> supervisor);

// Shows again the window of a viewer kept in place; a later close is then reported anew.
QCoro::Task<ViewerCommandResult> restoreViewerInPlace(QPointer<EngineSupervisor> supervisor);

} // namespace kavnir
