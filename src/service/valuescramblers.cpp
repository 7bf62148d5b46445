#include "service/valuescramblers.h"

#include "buildsettings.h"
#include "common/launchererror.h"
#include "system/dataprotection.h"
#include "system/launchersettings.h"

#include <QByteArray>

namespace kavnir {

namespace {

// One character per byte, its code the byte's value: these values were scrambled
// byte by byte, never as UTF-8.
QString bytesAsCharacters(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

std::optional<QByteArray> decodeStandardBase64(const QByteArray &text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QString unscrambleServerValue(const QString &scrambled)
{
    if (scrambled.isEmpty())
        return {};
    QByteArray text = scrambled.toLatin1();
    text.replace('-', '+').replace('_', '/');
    while (text.size() % 4 != 0)
        text += '=';
    const auto decoded = decodeStandardBase64(text);
    if (!decoded)
        return {};
    const QByteArray key(build::serverScrambleKey);
    QByteArray bytes = *decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return bytesAsCharacters(bytes);
}

QString scrambleLocalValue(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(protectWithDpapi(plain.toUtf8()).toBase64());
}

LocalValueRead readLocalValue(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    const auto decoded = decodeStandardBase64(stored.toLatin1());
    if (!decoded || decoded->isEmpty())
        return {};
    try {
        return {QString::fromUtf8(unprotectWithDpapi(*decoded)), false};
    } catch (const LauncherError &) {
    }
    // A protected blob that cannot be unprotected (another user's, or damaged) must
    // read as no value: decoding it the older way yields garbage that would then be
    // sent as the member's password.
    if (isProtectedBlob(*decoded))
        return {};
    QByteArray bytes = *decoded;
    for (char &byte : bytes)
        byte = char(byte ^ build::localScrambleByte);
    return {bytesAsCharacters(bytes), true};
}

QString unscrambleLocalValue(const QString &stored)
{
    return readLocalValue(stored).value;
}

QString readProtectedLauncherSetting(const QString &name)
{
    const LocalValueRead read = readLocalValue(readLauncherSetting(name));
    if (read.olderForm && !read.value.isEmpty()) {
        try {
            writeLauncherSetting(name, scrambleLocalValue(read.value));
        } catch (const LauncherError &) {
            // Unprotected it stays readable; the next read tries again.
        }
    }
    return read.value;
}

} // namespace kavnir
