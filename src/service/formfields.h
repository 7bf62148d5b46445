#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kavnir {

// A form body in the order its fields go on the wire; the service reads some fields
// by position, so a map (which sorts) would not do.
using FormFields = QList<std::pair<QString, QString>>;

// The value of the first field named `key`, or none.
std::optional<QString> formValue(const FormFields &fields, const QString &key);

// Replaces the value of the first field named `key` in place, or appends the field.
void setFormValue(FormFields &fields, const QString &key, const QString &value);

// application/x-www-form-urlencoded, UTF-8, every byte outside the unreserved set
// percent-escaped.
QByteArray encodeFormBody(const FormFields &fields);

// The reverse, for the stand-in service and tests: "+" reads as a space.
FormFields decodeFormBody(const QByteArray &body);

} // namespace kavnir
