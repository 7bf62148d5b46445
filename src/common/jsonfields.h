#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kavnir {

// A JSON number without a fraction and at most 9e15 either side of zero; 3.0 counts as 3.
// Text, even of digits, is not a number here.
std::optional<qint64> jsonWholeNumber(const QJsonValue &value);

// A value as text with numbers in their shortest form: 0.1 reads "0.1". Booleans read
// "true" and "false"; null, objects and lists read empty.
QString shortJsonText(const QJsonValue &value);

// A value as text with numbers to 17 significant digits, so that the text names the very
// number stored: 0.1 reads "0.10000000000000001". Booleans read "true" and "false"; null,
// objects and lists read empty.
QString exactJsonText(const QJsonValue &value);

} // namespace kavnir
