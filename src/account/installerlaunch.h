#pragma once

#include <QString>

namespace kavnir {

// The installer's silent command line, its own log going to `installerFolder`.
QString installerParameters(const QString &installerFolder);

// Appends one line (local ISO-8601 time, a space, `text`, CR LF) to the hand-off log in
// `installerFolder`; a failure to write is ignored.
void appendHandoffLog(const QString &installerFolder, const QString &text);

// Starts the installer elevated and silent when its code signature is valid and made by the
// pinned publisher with its pinned key; the file that was checked is the file that starts. True
// when the system accepted the start.
bool launchInstallerElevated(const QString &installerFile);

} // namespace kavnir
