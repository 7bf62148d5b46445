/*
 * Turns loosely typed QVariant values into range-checked numbers or one of a few fixed words. The
 * readers sort a value by its meta type first, so integers do not pass through double and texts go
 * through the one text parser. Functions with an optional result report unreadable input as
 * nullopt, while the normalizers put a default in its place.
 */
#include "engine/launchvaluenormalizers.h"

#include "common/anchoredpattern.h"

#include <cmath>
#include <limits>

namespace kavnir {

namespace {

bool isIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isTextType(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

// Expects a type that isIntegerType accepts. Unsigned 64-bit input is compared before the cast
// because 2^63 and above would come out negative; those values give nullopt.
std::optional<qint64> integerOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(unsignedValue);
    }
    return value.toLongLong();
}

} // namespace

std::optional<qint64> parseIntegerText(QStringView text)
{
    static const AnchoredPattern shape(u"([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))"_qs);
    const QRegularExpressionMatch match = shape.match(text.trimmed().toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const bool negative = match.capturedView(1) == u"-";
    // Group 2 needs at least one digit, so a non-empty capture marks the hexadecimal form. "0x"
    // alone matches neither form and has already been refused.
    const bool hex = match.capturedLength(2) > 0;
    bool ok = false;
    const qulonglong magnitude =
        hex ? match.capturedView(2).toULongLong(&ok, 16) : match.capturedView(3).toULongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const qulonglong limit = qulonglong(std::numeric_limits<qint64>::max());
    if (!negative) {
        return magnitude <= limit ? std::optional<qint64>(qint64(magnitude)) : std::nullopt;
    }
    // The negative side reaches one further than the positive: "-9223372036854775808" is accepted.
    // It is returned as min() directly, since 2^63 has no positive qint64 to negate.
    if (magnitude > limit + 1) {
        return std::nullopt;
    }
    return magnitude == limit + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

std::optional<qint64> looseIntOrNull(const QVariant &value)
{
    if (isIntegerType(value)) {
        return integerOf(value);
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // 2^63 is the first double beyond qint64; below it every integral double fits.
        if (!std::isfinite(number) || std::trunc(number) != number || number >= 0x1p63 ||
            number < -0x1p63) {
            return std::nullopt;
        }
        return qint64(number);
    }
    if (isTextType(value)) {
        return parseIntegerText(value.toString());
    }
    return std::nullopt;
}

std::optional<int> parsePortNumber(const QVariant &value)
{
    const std::optional<qint64> number = looseIntOrNull(value);
    // The range is tested on the 64-bit value, so the cast to int below cannot wrap.
    if (!number || *number < 1024 || *number > 65535) {
        return std::nullopt;
    }
    return int(*number);
}

int normalizeStreamPreset(const QVariant &value)
{
    // Does not use looseIntOrNull, because a double is not accepted here: 5 and "5" give 5, but
    // 5.0 gives 7.
    std::optional<qint64> number;
    if (isIntegerType(value)) {
        number = integerOf(value);
    } else if (isTextType(value)) {
        number = parseIntegerText(value.toString());
    }
    return number && *number >= 1 && *number <= 13 ? int(*number) : 7;
}

int normalizeGameMode(const QVariant &value)
{
    const std::optional<qint64> number = looseIntOrNull(value);
    if (!number) {
        return 11;
    }
    // Switches on the full 64-bit value: 4294967317, which is 2^32 + 21, falls to 11 instead of
    // being cut down to 21.
    switch (*number) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 21:
    case 22:
        return int(*number);
    default:
        return 11;
    }
}

QString normalizeStreamEngine(const QVariant &value)
{
    // Case counts: " gd " is accepted, "GD" gives "legacy".
    if (isTextType(value) && value.toString().trimmed() == u"gd") {
        return u"gd"_qs;
    }
    return u"legacy"_qs;
}

} // namespace kavnir
