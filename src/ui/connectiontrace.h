#pragma once

#include "ui/connectionpane.h"

#include <QList>
#include <QString>

namespace kavnir {

inline constexpr int connectionStepCount = 5;

// The step index as the screen uses it: within 0..4.
int clampConnectionStep(int stepIndex);

QString connectionStepName(int stepIndex);

// "STEP 3 / 5" for step index 2.
QString connectionStepLabel(int stepIndex);

enum class TraceRowStatus
{
    done,
    now,
    wait,
};

struct ConnectionTraceRow
{
    QString mark; // "✓" when done, else the row's number
    QString name;
    TraceRowStatus status = TraceRowStatus::wait;
    QString word; // "DONE", "NOW" or "WAIT"
};

// The five rows of the trace panel. A row is done once the connection is connected or
// the attempt has passed it; only an attempt still in progress has a current row.
QList<ConnectionTraceRow> buildConnectionTrace(int stepIndex, ConnectionProgressState state,
                                               bool connected);

} // namespace kavnir
