#pragma once

#include "common/orderedjson.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// Every target defines this; libFuzzer and the replay program call it once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace kavnir::fuzz {

// Stops the run when a property of the reader does not hold: libFuzzer keeps the input
// as a finding, and the replay of the corpus fails.
void require(bool holds, const char *property);

QByteArray bytesOf(const std::uint8_t *data, std::size_t size);

// The input as the JSON object a reply or a record holds; none when it is not one.
std::optional<QJsonObject> jsonObject(const QByteArray &bytes);

// A key or token that is stored or sent back holds no control character: no line feed,
// carriage return, tab or NUL before, inside or after it.
bool hasNoControlCharacter(const QString &text);

// True when every character of `text` is one of `allowed` (ASCII).
bool consistsOf(const QString &text, const char *allowed);

// The number a JSON value names, exactly: long double holds every 64-bit integer, and
// Qt keeps an integer it read as one. None for anything that is not a number.
std::optional<long double> exactNumber(const QJsonValue &value);

// The record written as its file holds it and read back as the reader sees it again.
QJsonObject writtenAndRead(const OrderedJsonObject &record);

// A time a record may hold: one that formatIsoUtcMillis writes and parseIsoDateTime
// reads back to the same instant.
bool writesBackTheSame(const QDateTime &time);

} // namespace kavnir::fuzz
