/*
 * Builds the JSON text in one buffer as the calls come in. Each value, key and opening bracket
 * first passes through beforeValue, which decides on the comma from a stack with one flag per open
 * container. Callers must pair each begin with its end and follow every key with one value.
 */
#include "common/orderedjsonwriter.h"

#include <QString>

namespace kavnir {

void OrderedJsonWriter::beforeValue()
{
    // The value after a key belongs to a member writeKey has already counted, so it takes no comma
    // and leaves the flag alone.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // With an empty stack this is the top-level value, which has no siblings to be parted from.
    if (!m_hasMember.isEmpty()) {
        if (m_hasMember.last()) {
            m_out += ',';
        }
        m_hasMember.last() = true;
    }
}

void OrderedJsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    m_hasMember.append(false);
}

void OrderedJsonWriter::endObject()
{
    m_hasMember.removeLast();
    m_out += '}';
}

void OrderedJsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_hasMember.append(false);
}

void OrderedJsonWriter::endArray()
{
    m_hasMember.removeLast();
    m_out += ']';
}

void OrderedJsonWriter::writeKey(QStringView name)
{
    beforeValue();
    appendQuoted(name);
    m_out += ':';
    m_afterKey = true;
}

void OrderedJsonWriter::writeString(QStringView text)
{
    beforeValue();
    appendQuoted(text);
}

void OrderedJsonWriter::writeInteger(qint64 number)
{
    beforeValue();
    m_out += QByteArray::number(number);
}

void OrderedJsonWriter::writeBool(bool value)
{
    beforeValue();
    m_out += value ? "true" : "false";
}

void OrderedJsonWriter::writeNull()
{
    beforeValue();
    m_out += "null";
}

void OrderedJsonWriter::appendQuoted(QStringView text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            escaped += u"\\\"";
            break;
        case u'\\':
            escaped += u"\\\\";
            break;
        case u'\b':
            escaped += u"\\b";
            break;
        case u'\f':
            escaped += u"\\f";
            break;
        case u'\n':
            escaped += u"\\n";
            break;
        case u'\r':
            escaped += u"\\r";
            break;
        case u'\t':
            escaped += u"\\t";
            break;
        default:
            if (c.unicode() < 0x20) {
                escaped += u"\\u00";
                escaped += QLatin1Char(hexDigits[c.unicode() >> 4]);
                escaped += QLatin1Char(hexDigits[c.unicode() & 0xf]);
            } else {
                escaped += c;
            }
        }
    }
    escaped += u'"';
    // Converted as a whole, since the two halves of a surrogate pair become valid UTF-8 only
    // together.
    m_out += escaped.toUtf8();
}

} // namespace kavnir
