#pragma once

#include <QUrl>

namespace kavnir {

// Opens `address` in the member's default browser; when the system refuses, hands it to
// the file browser instead. False when neither took it.
bool openUrlExternally(const QUrl &address);

} // namespace kavnir
