#pragma once

#include <QByteArray>
#include <QString>

namespace kavnir {

// Current-user data protection. Both throw LauncherError (InvalidArgumentError for an
// empty input) with the Korean texts of a failed protection.
QByteArray protectWithDpapi(const QByteArray &input);
QByteArray unprotectWithDpapi(const QByteArray &input);

// True when the bytes have the shape of a protected blob (its fixed header), whether
// or not this user can unprotect them. Lets a reader tell a damaged or foreign blob
// from a value stored in an older, unprotected form.
bool isProtectedBlob(const QByteArray &bytes);

// Replaces `to` with `from` in one step; true only when the system reported success.
bool replaceFileAtomically(const QString &from, const QString &to);

} // namespace kavnir
