#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kavnir {

// The service and the admin console hand over numbers as JSON numbers, integers or
// texts; these readers accept all three the same way and never throw.

// An integer, a finite number without a fractional part, or a text that is an
// optional sign followed by decimal digits or by 0x/0X and hexadecimal digits.
std::optional<qint64> looseIntOrNull(const QVariant &value);

// The same reading for a text alone; used by the engine's line protocol as well.
std::optional<qint64> parseIntegerText(QStringView text);

// A whole number in 1024..65535.
std::optional<int> parsePortNumber(const QVariant &value);

// 1..13 from an integer or an integer text; anything else is the default preset 7.
int normalizeStreamPreset(const QVariant &value);

// One of 10, 11, 12, 13, 21, 22; anything else is 11.
int normalizeGameMode(const QVariant &value);

// "gd" only for exactly "gd" after trimming; anything else is "legacy".
QString normalizeStreamEngine(const QVariant &value);

} // namespace kavnir
