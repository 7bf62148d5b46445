#pragma once

#include <QUrl>

namespace kavnir {

// Opens `address` in the member's default browser; when the system refuses, hands it to
// the file browser instead. A failure of both is ignored.
void openUrlExternally(const QUrl &address);

} // namespace kavnir
