#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace kavnir {

// A JSON object that keeps its keys in insertion order when written, for records and
// messages whose key order is fixed (QJsonObject sorts its keys). Values are written
// as Qt writes them; a nested QJsonObject value keeps Qt's sorted order.
class OrderedJsonObject
{
public:
    // Appends the key, or replaces its value in place when it is already there.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);

    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const;
    qsizetype size() const { return m_members.size(); }

    // Compact JSON text in UTF-8, keys in insertion order.
    QByteArray toJson() const;

    QJsonObject toJsonObject() const;

private:
    QList<QPair<QString, QJsonValue>> m_members;
};

} // namespace kavnir
