#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kavnir::standin {

// One form request as the stand-in received it, fields in wire order.
struct StandinRequest
{
    QString file;
    QList<std::pair<QString, QString>> fields;

    std::optional<QString> value(const QString &key) const
    {
        for (const auto &[name, value] : fields) {
            if (name == key)
                return value;
        }
        return std::nullopt;
    }

    QString op() const { return value(QStringLiteral("op")).value_or(QString()); }

    QList<QString> keys() const
    {
        QList<QString> names;
        for (const auto &field : fields)
            names.append(field.first);
        return names;
    }
};

// The value of the request's field, empty when it has none.
inline QString field(const StandinRequest &request, const QString &key)
{
    return request.value(key).value_or(QString());
}

} // namespace kavnir::standin
