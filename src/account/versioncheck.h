#pragma once

#include "account/versioninfo.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kavnir {

// The largest `version.txt` that is read at all.
inline constexpr qsizetype versionFileLimit = 4096;

// GETs `versionUrl` past every cache; a status other than 200, a body above the limit, a
// time-out or any failure gives none. Never throws.
QCoro::Task<std::optional<VersionInfo>> fetchVersionInfo(QUrl versionUrl,
                                                         std::chrono::milliseconds timeout);

// `version.txt` on the service host with the table's time-out.
QCoro::Task<std::optional<VersionInfo>> fetchVersionInfo();

} // namespace kavnir
