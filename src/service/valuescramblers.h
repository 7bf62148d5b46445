#pragma once

#include <QString>

namespace kavnir {

// A value the service sent scrambled with the shared key; empty when unreadable.
QString unscrambleServerValue(const QString &scrambled);

// The stored form of a value kept in the registry: base64 of its protected UTF-8
// bytes; empty for an empty value. Throws LauncherError when protection fails.
QString scrambleLocalValue(const QString &plain);

// What a stored value held, and whether it was still in the older, unprotected form
// (so that the caller can store it again protected).
struct LocalValueRead
{
    QString value;
    bool olderForm = false;
};

LocalValueRead readLocalValue(const QString &stored);

// The plain value of a stored form, or empty.
QString unscrambleLocalValue(const QString &stored);

// Reads a launcher setting kept through scrambleLocalValue; a value found in the older
// form is written back protected.
QString readProtectedLauncherSetting(const QString &name);

} // namespace kavnir
