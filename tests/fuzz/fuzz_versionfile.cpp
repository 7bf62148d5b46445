// `version.txt` as the service publishes it, and the version text in it.

#include "account/versionfile.h"
#include "account/versiontext.h"
#include "fuzzsupport.h"

#include <QUrl>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

// Text that does not parse passes, so a caller that needs a version must test for one itself.
void checkVersionText(const QString &text)
{
    const std::optional<VersionNumber> number = parseVersionText(text);
    if (!number)
        return;
    require(number->month >= 1 && number->month <= 12 && number->day >= 1 && number->day <= 31 &&
                number->year >= 0 && number->year <= 99,
            "a version's date lies in its ranges");
    require(number->letter >= 0 && number->letter <= 26, "a version letter counts a to z");
    // The letter, when there is one, is the last character left after the dots: ASCII.
    QString cleaned = text.trimmed();
    // With the dots removed, "a" is the last character even in a text that ends in "a.".
    cleaned.remove(u'.');
    const QChar last = cleaned.back();
    // Letter 0 means none and 2 means b, as u'a' + 2 - 1 is u'b'. The ASCII test looks at the
    // original character, because the Kelvin sign U+212A also turns into k in lower case.
    require(number->letter == 0 ||
                (last.toLower().unicode() == u'a' + number->letter - 1 && last.unicode() < 0x80),
            "a version letter is one of a-z in either case");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(bytesOf(data, size));
    checkVersionText(text);
    const std::optional<VersionInfo> info = parseVersionFile(text);
    if (!info)
        return 0;
    // Required here because checkVersionText() would return silently for a version that does not
    // parse.
    require(parseVersionText(info->newver).has_value(), "a published version parses");
    checkVersionText(info->newver);
    const QUrl link(info->newlink);
    require(link.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && !link.host().isEmpty() &&
                link.userInfo().isEmpty(),
            "the download link is a secure address without user information");
    return 0;
}
