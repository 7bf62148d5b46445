/*
 * Adds the anchors once, at construction, so that both queries test the whole text: "ab?" takes
 * "ab" but not "abc".
 */
#include "common/anchoredpattern.h"

namespace kavnir {

AnchoredPattern::AnchoredPattern(const QString &pattern, QRegularExpression::PatternOptions options)
    : m_expression(QRegularExpression::anchoredPattern(pattern), options)
{}

bool AnchoredPattern::matches(const QString &text) const
{
    return m_expression.match(text).hasMatch();
}

QRegularExpressionMatch AnchoredPattern::match(const QString &text) const
{
    return m_expression.match(text);
}

} // namespace kavnir
