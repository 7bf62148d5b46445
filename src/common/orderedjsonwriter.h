#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace kavnir {

// Writes compact JSON with keys in the order they are written. QJsonObject sorts its
// keys, which breaks wire formats whose key order is fixed. Text outside ASCII is
// written as UTF-8, not escaped.
class OrderedJsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    void writeKey(QStringView name);
    void writeString(QStringView text);
    void writeInteger(qint64 number);
    void writeBool(bool value);
    void writeNull();

    const QByteArray &utf8() const { return m_out; }

private:
    void beforeValue();
    void appendQuoted(QStringView text);

    QByteArray m_out;
    // One entry per open object or array: whether it already holds a member.
    QList<bool> m_hasMember;
    bool m_afterKey = false;
};

} // namespace kavnir
