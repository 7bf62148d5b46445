#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace kavnir {

// The per-user preferences store; `runCOUNT` is its only key.
std::unique_ptr<QSettings> openPreferencesStore();

// Adds this launch to `runCOUNT` and returns the new count. An absent or non-integer
// value counts as 0. A store that cannot be read or written never blocks start-up:
// the launch then counts as the first one.
int countLaunch(QSettings &store);

} // namespace kavnir
