#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavnir {

// Plays one of the launcher's alert sounds; an empty name stops what is playing. A name
// that is not one of the sounds plays nothing. Failures of the native side are ignored.
QCoro::Task<void> playSound(QString name);

// "111" or "e444" from a name, a file name or a path of either, or nothing.
std::optional<QString> normalizeSoundName(const QString &name);

} // namespace kavnir
