/*
 * Looks up, changes, encodes and decodes form fields as an ordered list in which names may repeat;
 * lookup and replacement act on the first match.
 */
#include "service/formfields.h"

#include <QUrl>

namespace kavnir {

std::optional<QString> formValue(const FormFields &fields, const QString &key)
{
    for (const auto &[name, value] : fields) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

void setFormValue(FormFields &fields, const QString &key, const QString &value)
{
    for (auto &field : fields) {
        if (field.first == key) {
            field.second = value;
            return;
        }
    }
    fields.append({key, value});
}

QByteArray encodeFormBody(const FormFields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Both sides are escaped, so & and = inside a value cannot split it: a with "b&c d" gives
        // a=b%26c%20d.
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

FormFields decodeFormBody(const QByteArray &body)
{
    FormFields fields;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Done before percent-decoding, so that an escaped plus, %2B, stays a plus.
        pair.replace('+', ' ');
        const qsizetype equals = pair.indexOf('=');
        // Only the first = splits: a=b=c gives a and b=c. Without one, the value is empty.
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return fields;
}

} // namespace kavnir
