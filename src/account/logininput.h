#pragma once

#include <QString>

namespace kavnir {

// Only the ASCII letters and digits of `text`, in order. Member IDs and passwords are
// made of nothing else, and a stray CR, LF, NUL, "|" or "&" must never reach a form body
// or a stored setting.
QString sanitizeLoginInput(const QString &text);

} // namespace kavnir
