#pragma once

#include <QRegularExpression>
#include <QString>

namespace kavnir {

// A shape that a whole text must have. A pattern written with ^ and $ would also take a
// text with one line feed after the shape, since $ matches before a final line feed;
// here the match must cover every character, so "abc\n" never passes as "abc". Write
// the pattern without ^ and $.
class AnchoredPattern
{
public:
    explicit AnchoredPattern(const QString &pattern,
                             QRegularExpression::PatternOptions options = {});

    bool matches(const QString &text) const;

    // The match of the whole text, for its captured groups; no match when the text does
    // not have the shape.
    QRegularExpressionMatch match(const QString &text) const;

private:
    QRegularExpression m_expression;
};

} // namespace kavnir
