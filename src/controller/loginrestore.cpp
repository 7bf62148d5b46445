/*
 * Turns stored login settings into start-up values with pure functions; the caller reads the
 * settings and looks for the marker folder.
 */
#include "controller/loginrestore.h"

namespace kavnir {

int restoreStreamingPreset(const QString &stored)
{
    constexpr int fallback = 7;
    bool whole = false;
    const int value = stored.toInt(&whole);
    // "12" passes this range test and still becomes 7 below, "10" stays 10, and "7.5" fails the
    // conversion.
    const int preset = whole && value >= 1 && value <= 13 ? value : fallback;
    return preset == 7 || preset == 10 ? preset : fallback;
}

RememberDecision decideRememberPassword(const QString &setting, bool markerFolderExists)
{
    if (setting.isEmpty())
        return RememberDecision{markerFolderExists, markerFolderExists};
    return RememberDecision{setting == u"1", false};
}

bool isRestorableLoginId(const QString &loginId)
{
    return loginId.size() >= 4;
}

} // namespace kavnir
