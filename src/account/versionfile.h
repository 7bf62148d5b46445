#pragma once

#include "account/versioninfo.h"

#include <optional>

namespace kavnir {

// Reads `version.txt`: "key === value" lines, keys in any case. Only a file with exactly
// one `newver` that parses as a version text and one `newlink` that is a secure download
// address gives a VersionInfo.
std::optional<VersionInfo> parseVersionFile(const QString &text);

} // namespace kavnir
