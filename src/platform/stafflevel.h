#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kavnir {

// The hidden staff level (0, 999, 9999 or 999999), probed once at start-up and fixed
// for the run, and the staff flag (level above 9000).
int probeStaffLevel();
int staffLevel();
bool staffFlag();

// True when the test-mode marker folder sits on the current user's Desktop.
QCoro::Task<bool> hasTestModeMarker();

} // namespace kavnir
