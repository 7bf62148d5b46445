#include "account/versiontext.h"

#include "buildsettings.h"
#include "common/anchoredpattern.h"

namespace kavnir {

std::optional<VersionNumber> parseVersionText(const QString &text)
{
    // Letters are spelled out in both cases: a case-blind match would fold other
    // characters into them (U+017F "ſ" into s, the Kelvin sign into k).
    static const AnchoredPattern form(u"[vV]([0-9]{2})([0-9]{2})([0-9]{2})([a-zA-Z]?)"_qs);
    QString cleaned = text.trimmed();
    cleaned.remove(u'.');
    const QRegularExpressionMatch match = form.match(cleaned);
    if (!match.hasMatch())
        return std::nullopt;
    VersionNumber number;
    number.year = match.captured(1).toInt();
    number.month = match.captured(2).toInt();
    number.day = match.captured(3).toInt();
    const QString letter = match.captured(4).toLower();
    number.letter = letter.isEmpty() ? 0 : letter.at(0).unicode() - u'a' + 1;
    if (number.month < 1 || number.month > 12 || number.day < 1 || number.day > 31)
        return std::nullopt;
    return number;
}

bool isNewerVersion(const QString &published, const QString &builtIn)
{
    const auto publishedNumber = parseVersionText(published);
    const auto builtInNumber = parseVersionText(builtIn);
    return publishedNumber && builtInNumber && *publishedNumber > *builtInNumber;
}

bool isNewerVersion(const QString &published)
{
    return isNewerVersion(published, QString::fromLatin1(build::versionText));
}

} // namespace kavnir
