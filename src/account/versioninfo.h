#pragma once

#include <QString>

namespace kavnir {

// What the service publishes in `version.txt`.
struct VersionInfo
{
    // The version text as written in the file, trimmed.
    QString newver;
    // The installer's https address in normalised text form.
    QString newlink;
};

} // namespace kavnir
