/*
 * Turns the text of `version.txt` into a VersionInfo or nothing: the lines are split, the two
 * known keys collected, and both values checked before a result is built. Lines without a key and
 * unknown keys are skipped, but a repeated known key spoils the whole file.
 */
#include "account/versionfile.h"

#include "account/updaterequest.h"
#include "account/versiontext.h"

#include <QRegularExpression>
#include <QUrl>

namespace kavnir {

namespace {

QString trimmedWithMark(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // QChar does not count U+FEFF as a space, so a plain trim would leave a byte order mark stuck
    // to the first key.
    const auto blank = [](QChar c) {
        return c.isSpace() || c == QChar(0xFEFF);
    };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

struct Fields
{
    std::optional<QString> newver;
    std::optional<QString> newlink;
    bool doubled = false;
};

void take(std::optional<QString> &slot, const QString &value, bool &doubled)
{
    // A repeat counts even when both values are equal.
    if (slot)
        doubled = true;
    slot = value;
}

Fields readFields(const QString &text)
{
    static const QRegularExpression lineBreak(u"\r?\n"_qs);
    Fields fields;
    for (const QString &rawLine : text.split(lineBreak)) {
        const QString line = trimmedWithMark(rawLine);
        // In "newver === v240131" the mark is at 7, so the value is read from 7 + 3 = 10; -1 (no
        // mark) and 0 (no key) are skipped.
        const qsizetype mark = line.indexOf(u"==="_qs);
        if (line.isEmpty() || mark <= 0)
            continue;
        const QString key = trimmedWithMark(line.left(mark)).toLower();
        const QString value = trimmedWithMark(line.mid(mark + 3));
        if (key == u"newver")
            take(fields.newver, value, fields.doubled);
        else if (key == u"newlink")
            take(fields.newlink, value, fields.doubled);
    }
    return fields;
}

} // namespace

std::optional<VersionInfo> parseVersionFile(const QString &text)
{
    QString cleaned = text;
    // These are the three bytes of a UTF-8 byte order mark read as Latin-1, which the trimming
    // would not drop.
    cleaned.remove(u"\u00EF\u00BB\u00BF"_qs);
    const Fields fields = readFields(cleaned);
    if (fields.doubled || !fields.newver || !fields.newlink || !parseVersionText(*fields.newver))
        return std::nullopt;
    const QUrl link(*fields.newlink, QUrl::StrictMode);
    if (!isSecureDownloadUrl(link))
        return std::nullopt;
    return VersionInfo{*fields.newver, link.toString(QUrl::FullyEncoded)};
}

} // namespace kavnir
