/*
 * Gives fuzz targets a start-up step, conversions from raw bytes to JSON, and checks on what was
 * read. Bytes pass through bytesOf and jsonObject, the predicates judge the result, and require
 * turns a false one into an abort. writtenAndRead calls require itself, so a record that cannot be
 * read back stops the run there.
 */
#include "fuzzsupport.h"

#include "common/isodatetime.h"
#include "service/serviceendpoint.h"

#include <QCborValue>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Points the service address at loopback, so that no reader looks it up in the
// registry stand-in of whoever runs the fuzzer.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv(kavnir::serviceHostEnvironment, "http://127.0.0.1:9");
    return 0;
}

namespace kavnir::fuzz {

void require(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool hasNoControlCharacter(const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool consistsOf(const QString &text, const char *allowed)
{
    for (const QChar character : text) {
        // The ASCII test comes first because the cast to char drops the high bits and would turn
        // U+0141 into 'A'. NUL needs its own test, since strchr also finds the terminator of
        // `allowed`.
        if (character.unicode() > 0x7f || !std::strchr(allowed, char(character.unicode())) ||
            character.unicode() == 0)
            return false;
    }
    return true;
}

std::optional<long double> exactNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger())
        return static_cast<long double>(number.toInteger());
    return static_cast<long double>(number.toDouble());
}

QJsonObject writtenAndRead(const OrderedJsonObject &record)
{
    const std::optional<QJsonObject> read = jsonObject(record.toJson());
    require(read.has_value(), "a written record is a JSON object");
    return *read;
}

bool writesBackTheSame(const QDateTime &time)
{
    const QString written = formatIsoUtcMillis(time);
    const std::optional<QDateTime> read = parseIsoDateTime(written);
    return !written.isEmpty() && read && read->toMSecsSinceEpoch() == time.toMSecsSinceEpoch();
}

} // namespace kavnir::fuzz
