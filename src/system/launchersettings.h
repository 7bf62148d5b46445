#pragma once

#include <QString>

namespace kavnir {

// Text settings of the launcher in the current user's registry. Neither call throws:
// any failure reads as the empty text or writes as false.
QString readLauncherSetting(const QString &name);
bool writeLauncherSetting(const QString &name, const QString &value);
QString launcherSettingValueName(const QString &name);

// Removes a setting from the launcher key (its prefixed value name) and from the legacy
// key (the bare name). Each key is opened, never created; a missing key or value, or any
// failure, is skipped silently.
void deleteLauncherSetting(const QString &name);

} // namespace kavnir
