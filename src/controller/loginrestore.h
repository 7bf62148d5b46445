#pragma once

#include <QString>

namespace kavnir {

// The streaming preset a stored setting restores: a whole number from 1 to 13, else 7;
// of those only 7 and 10 are offered at start, anything else becomes 7.
int restoreStreamingPreset(const QString &stored);

struct RememberDecision
{
    bool remember = false;
    // The setting was never written and the marker folder decided it.
    bool decidedByMarker = false;
};

// "1" remembers, any other written value does not, and an unwritten one remembers
// exactly when the `autologin` marker folder exists.
RememberDecision decideRememberPassword(const QString &setting, bool markerFolderExists);

// Remembered IDs this short are not offered back.
bool isRestorableLoginId(const QString &loginId);

} // namespace kavnir
