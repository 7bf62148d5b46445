#pragma once

#include <QString>

namespace kavnir {

// A whole amount written with a comma every three digits from the right ("20000" reads
// "20,000"), as the service writes the prices in its product lines. Text that is not
// only digits is shown as it came.
QString groupThousands(const QString &digits);

} // namespace kavnir
