#include "ledger/sensitivetextmasking.h"

#include <QRegularExpression>

#include <array>

namespace kavnir {

namespace {

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

// The patterns are written for ASCII \b, \d and \s. Qt leaves PCRE2's Unicode
// properties off unless asked, so Korean text right next to an address still counts as
// a word boundary; never add UseUnicodePropertiesOption here.
Rule rule(const char16_t *pattern, const char16_t *replacement, bool caseInsensitive)
{
    Rule made{QRegularExpression(QString::fromUtf16(pattern),
                                 caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                 : QRegularExpression::NoPatternOption),
              QString::fromUtf16(replacement)};
    made.pattern.optimize();
    return made;
}

const std::array<Rule, 8> &nameAndTagRules()
{
    static const std::array<Rule, 8> rules{
        rule(u"lyra71q4z8(?:_lib)?(?:\\.exe|\\.dll)?", u"원격 프로그램", true),
        rule(u"moonlight(?:[-_ ]?(?:common|qt|embedded))?", u"원격 엔진", true),
        rule(u"sunshine(?:\\.exe)?", u"원격 호스트", true),
        rule(u"gamestream", u"원격 서비스", true),
        rule(u"limelight", u"원격 엔진", true),
        rule(u"nvstream[a-z0-9_.-]*", u"원격 서비스", true),
        rule(u"\\s*(?:sys\\s*mode|sysmode)\\s*(?:[:=]\\s*)?\\d+\\b", u"", true),
        rule(u"\\s*SYS\\s+\\d+\\s*/\\s*\\d+\\b", u"", true),
    };
    return rules;
}

const Rule &addressRule()
{
    // Bounded by digits and dotted digits rather than by word boundaries, so that an
    // address glued to a letter or an underscore ("ip10.1.2.3") is still found, a longer
    // dotted number is not, and a full stop ending the sentence does not hide it.
    static const Rule ipv4 =
        rule(u"(?<!\\d)(?<!\\d\\.)(?:(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){3}"
             u"(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(?!\\d)(?!\\.\\d)",
             u"[보호된 IP]", false);
    return ipv4;
}

const std::array<Rule, 7> &credentialRules()
{
    static const std::array<Rule, 7> rules{
        rule(u"(?:password|userpw|passwd|pass|pw|pincode|pin|session[_ -]?key|sessionkey|token|"
             u"authorization|cookie|비밀번호|세션키|인증토큰)\\s*(?::|=|\\s)\\s*[^\\s|,;]+",
             u"[보호된 인증정보]", true),
        rule(u"Bearer\\s+[^\\s|,;]+", u"[보호된 인증정보]", true),
        // Any named key or secret, e.g. "api_key=..." or "client secret: ...": the
        // export leaves the machine, and no key may leave with it.
        rule(u"[a-z0-9_-]*(?:key|secret)\\s*(?::|=)\\s*[^\\s|,;]+", u"[보호된 인증정보]", true),
        rule(u"\\b[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\b",
             u"[보호된 세션식별자]", true),
        rule(u"\\b[0-9a-f]{64}\\b", u"[보호된 인증정보]", true),
        rule(u"\\b(?:[0-9a-f]{2}[:-]){5}[0-9a-f]{2}\\b", u"[보호된 MAC]", true),
        rule(u"(?<!\\d)01[016789]-?\\d{3,4}-?\\d{4}(?!\\d)", u"[보호된 전화번호]", false),
    };
    return rules;
}

void applyRule(QString &text, const Rule &rule)
{
    text.replace(rule.pattern, rule.replacement);
}

} // namespace

QString maskLedgerText(const QString &text, bool maskAddresses)
{
    if (text.isEmpty())
        return text;
    QString masked = text;
    for (const Rule &each : nameAndTagRules())
        applyRule(masked, each);
    if (maskAddresses)
        applyRule(masked, addressRule());
    return masked;
}

QString maskSensitiveText(const QString &text)
{
    return maskLedgerText(text, true);
}

QString redactExportLine(const QString &line)
{
    QString redacted = maskSensitiveText(line);
    for (const Rule &each : credentialRules())
        applyRule(redacted, each);
    redacted.remove(QChar(u'\0'));
    return redacted.trimmed();
}

} // namespace kavnir
