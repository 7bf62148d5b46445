#pragma once

#include "platform/registry.h"

#include <string>

namespace kavnir::platform {

inline constexpr char launcherKeyPath[] = "Software\\Ortelin\\kavnir_launcher";
inline constexpr char legacyKeyPath[] = "Software\\Ortelin\\kavnir";

// "kavnir_launcher" + "_" + "kavnir" + "_" + the setting name.
std::string settingValueName(const std::string &name);

// The launcher's text settings. Names come trimmed; an empty name reads empty and writes
// nothing. A setting found only under the legacy key is copied to the launcher key.
std::string readSetting(Registry &registry, const std::string &name);
bool writeSetting(Registry &registry, const std::string &name, const std::string &value);
// Removes the setting from both keys. Keys are opened, never created; a missing key or value
// and every failure are skipped.
void deleteSetting(Registry &registry, const std::string &name);

} // namespace kavnir::platform
