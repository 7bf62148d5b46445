#pragma once

#include <QByteArray>
#include <QString>

namespace kavnir {

// Current-user data protection. Both throw LauncherError (InvalidArgumentError for an
// empty input) with the Korean texts of a failed protection.
QByteArray protectWithDpapi(const QByteArray &input);
QByteArray unprotectWithDpapi(const QByteArray &input);

// Replaces `to` with `from` in one step; true only when the system reported success.
bool replaceFileAtomically(const QString &from, const QString &to);

} // namespace kavnir
