#pragma once

#include <QString>

namespace kavnir {

// Removes the engine executables of earlier launcher generations from the launcher's
// folder, so that nothing ever starts them again. Quiet: the first file that cannot be
// removed ends the clean-up.
void deleteLegacyEngineExecutables(const QString &launcherFolder);

} // namespace kavnir
