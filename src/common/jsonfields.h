#pragma once

#include <QJsonValue>
#include <QString>

#include <concepts>
#include <optional>
#include <utility>

namespace kavnir {

namespace detail {

// The integer a JSON number holds, its fraction cut toward zero when `cutFraction` is set
// and otherwise refused; none outside (−2^63, 2^63). −2^63 itself is refused as well:
// Qt's reader stores every integer written below it as that very value, so it never
// names one number for certain.
std::optional<qint64> jsonInt64(const QJsonValue &value, bool cutFraction);

} // namespace detail

// A JSON number without a fraction that fits `Integer`; 3.0 counts as 3. Anything else,
// text of digits included, is none, so no outside value is ever narrowed or wrapped.
template<std::integral Integer>
std::optional<Integer> jsonInteger(const QJsonValue &value)
{
    const std::optional<qint64> number = detail::jsonInt64(value, false);
    if (!number || !std::in_range<Integer>(*number))
        return std::nullopt;
    return Integer(*number);
}

// The whole part of a JSON number (cut toward zero) when it fits `Integer`; none for
// anything else.
template<std::integral Integer>
std::optional<Integer> jsonWholePart(const QJsonValue &value)
{
    const std::optional<qint64> number = detail::jsonInt64(value, true);
    if (!number || !std::in_range<Integer>(*number))
        return std::nullopt;
    return Integer(*number);
}

// A value as text with numbers in their shortest form: 0.1 reads "0.1". Booleans read
// "true" and "false"; null, objects and lists read empty.
QString shortJsonText(const QJsonValue &value);

// A value as text with numbers to 17 significant digits, so that the text names the very
// number stored: 0.1 reads "0.10000000000000001". Booleans read "true" and "false"; null,
// objects and lists read empty.
QString exactJsonText(const QJsonValue &value);

} // namespace kavnir
