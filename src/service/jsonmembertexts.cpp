/*
 * Finds the source text of top-level JSON members by moving a cursor over the bytes.
 * topLevelMemberTexts drives Scanner through brace, key, colon, value and comma, and a mismatch
 * ends in none. Scanner finds where a value stops but leaves its grammar to QJsonDocument, which
 * parseMemberProfile runs on the same text.
 */
#include "service/jsonmembertexts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kavnir {

namespace {

// Holds only a view, so the scanned bytes must outlive it and the views it returns.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text)
        : m_text(text)
    {}

    void skipSpace()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text[m_pos]))
            ++m_pos;
    }

    // Consumes the character only when it matches, so a caller may try another one after a false.
    bool take(char expected)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != expected)
            return false;
        ++m_pos;
        return true;
    }

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    // The text of one value, from its first to its last character.
    std::optional<QByteArrayView> value()
    {
        skipSpace();
        const qsizetype start = m_pos;
        if (!skipValue())
            return std::nullopt;
        return m_text.sliced(start, m_pos - start);
    }

    std::optional<QByteArrayView> string()
    {
        skipSpace();
        const qsizetype start = m_pos;
        if (peek() != '"' || !skipString())
            return std::nullopt;
        return m_text.sliced(start, m_pos - start);
    }

private:
    bool skipString()
    {
        ++m_pos; // opening quote
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '\\')
                ++m_pos;
            else if (c == '"')
                return true;
        }
        return false;
    }

    bool skipValue()
    {
        const char first = peek();
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (m_pos < m_text.size()) {
                const char c = peek();
                // Strings are skipped whole so that brackets inside them do not count: in
                // {"a":["}"]} the depth goes 1, 2, 1, 0.
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        // A number or word runs up to the next delimiter, so 11.0 keeps its fraction; an empty run
        // is no value.
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !QByteArrayView(",}] \t\r\n").contains(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

std::optional<QString> decodeKey(QByteArrayView quoted)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + quoted.toByteArray() + ']');
    if (!document.isArray() || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

} // namespace

std::optional<QHash<QString, QByteArray>> topLevelMemberTexts(QByteArrayView json)
{
    Scanner scanner(json);
    if (!scanner.take('{'))
        return std::nullopt;
    QHash<QString, QByteArray> members;
    // An empty object is handled here because the loop below demands a key.
    if (scanner.take('}'))
        return scanner.atEnd() ? std::optional(members) : std::nullopt;
    do {
        const auto quotedKey = scanner.string();
        const auto key = quotedKey ? decodeKey(*quotedKey) : std::nullopt;
        if (!key || !scanner.take(':'))
            return std::nullopt;
        const auto value = scanner.value();
        if (!value)
            return std::nullopt;
        // A repeated key keeps its last text. The copy makes the result independent of the
        // caller's buffer.
        members.insert(*key, value->toByteArray());
    } while (scanner.take(','));
    if (!scanner.take('}') || !scanner.atEnd())
        return std::nullopt;
    return members;
}

} // namespace kavnir
