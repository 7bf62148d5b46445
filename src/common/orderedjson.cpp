/*
 * Keeps the members in a flat list whose positions are the output order. Inserts and lookups scan
 * it from the front, which also keeps each key unique. toJson writes the braces, commas and colons
 * itself and leaves single keys and values to encodeValue.
 */
#include "common/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kavnir {

namespace {
// Lets Qt do the escaping and number formatting: a one-element array is written
// and its brackets dropped.
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number 5 comes back as "[5]", three bytes, of which the middle one is kept.
    return text.mid(1, text.size() - 2);
}
} // namespace

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = value;
            return *this;
        }
    }
    m_members.append({key, value});
    return *this;
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return true;
    }
    return false;
}

QJsonValue OrderedJsonObject::value(const QString &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return member.second;
    }
    // Undefined tells a missing key from one stored as null.
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            text += ',';
        text += encodeValue(m_members[i].first);
        text += ':';
        text += encodeValue(m_members[i].second);
    }
    text += '}';
    return text;
}

QJsonObject OrderedJsonObject::toJsonObject() const
{
    // QJsonObject sorts by key, so the insertion order is lost here.
    QJsonObject object;
    for (const auto &member : m_members)
        object.insert(member.first, member.second);
    return object;
}

} // namespace kavnir
