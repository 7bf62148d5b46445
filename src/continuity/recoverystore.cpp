#include "continuity/recoverystore.h"

#include "common/launchererror.h"
#include "common/randomkeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kavnir {

namespace {

#ifdef Q_OS_WIN
constexpr QChar pathSeparator = u'\\';
#else
constexpr QChar pathSeparator = u'/';
#endif

FileSystemError fileSystemError(const QFile &file)
{
    return FileSystemError(file.errorString() + u" ("_qs + file.fileName() + u')');
}

// The write is only complete once the bytes are on the disk, not just in a cache:
// the replace that follows must never publish a file a power cut can still empty.
bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileSystemError(file);
    if (file.write(bytes) != bytes.size() || !syncToDisk(file))
        throw fileSystemError(file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw fileSystemError(file);
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileSystemError(file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileSystemError(file);
    return bytes;
}

// Malformed UTF-8 must fail rather than turn into replacement characters, so that
// a damaged record never parses as a slightly different one.
void requireStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    if (decoder.hasError())
        throw FormatError(u"Invalid UTF-8 in a protected record"_qs);
}

// The object, or none when the JSON text is valid but not an object. Throws on text
// that is not JSON at all.
std::optional<QJsonObject> parseJsonObject(const QByteArray &jsonText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonText, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(error.errorString());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// A folder (or any other thing that is not a file) at a record's path would make every
// write of that record fail, each time. It is moved aside, kept for a person to look at.
void setAsideIfNotAFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isFile())
        return;
    const QString aside =
        path + u".unusable-"_qs + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().rename(path, aside))
        throw FileSystemError(u"Cannot move aside "_qs + path);
}

} // namespace

RecoveryStore::RecoveryStore(QString folder, DataProtectionBinding binding)
    : m_folder(std::move(folder))
    , m_binding(std::move(binding))
{}

QString RecoveryStore::artifactPath(const QString &fileName) const
{
    return m_folder + pathSeparator + fileName;
}

QByteArray RecoveryStore::unprotectToJsonText(const QByteArray &protectedBytes) const
{
    QByteArray jsonText = m_binding.unprotect(protectedBytes);
    requireStrictUtf8(jsonText);
    return jsonText;
}

void RecoveryStore::writeProtectedArtifact(const QString &path,
                                           const OrderedJsonObject &object) const
{
    if (!QDir().mkpath(m_folder))
        throw FileSystemError(u"Cannot create the folder "_qs + m_folder);

    const QByteArray protectedBytes = m_binding.protect(object.toJson());
    if (protectedBytes.isEmpty())
        throw StateError(u"보안 저장 데이터가 비어 있습니다."_qs);

    const QString temporaryPath = path + u".tmp"_qs;
    writeWholeFile(temporaryPath, protectedBytes);

    // What replaces the record must be what a later read will accept.
    const QByteArray jsonText = unprotectToJsonText(readWholeFile(temporaryPath));
    if (!parseJsonObject(jsonText))
        throw StateError(u"보안 저장 임시 파일 검증에 실패했습니다."_qs);

    if (!m_binding.replace(temporaryPath, path)) {
        // The record at `path` is untouched; a refused replace must not leave its
        // temporary copy behind on every later attempt.
        QFile::remove(temporaryPath);
        throw StateError(u"기존 복구표를 보존한 채 새 보안표 교체에 실패했습니다."_qs);
    }
}

ProtectedJsonRead RecoveryStore::readProtectedArtifact(const QString &path) const
{
    if (!QFileInfo::exists(path))
        return {ProtectedJsonRead::Status::absent, {}};
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {ProtectedJsonRead::Status::unreadable, {}};
        // One byte past the limit is enough to refuse a file without reading it all.
        const QByteArray bytes = file.read(maxArtifactBytes + 1);
        if (file.error() != QFileDevice::NoError || bytes.isEmpty() ||
            bytes.size() > maxArtifactBytes)
            return {ProtectedJsonRead::Status::unreadable, {}};
        std::optional<QJsonObject> object = parseJsonObject(unprotectToJsonText(bytes));
        if (!object)
            return {ProtectedJsonRead::Status::unreadable, {}};
        return {ProtectedJsonRead::Status::valid, std::move(*object)};
    } catch (const std::exception &) {
        return {ProtectedJsonRead::Status::unreadable, {}};
    }
}

std::optional<QJsonObject> RecoveryStore::readProtectedJson(const QString &path) const
{
    ProtectedJsonRead read = readProtectedArtifact(path);
    if (read.status != ProtectedJsonRead::Status::valid)
        return std::nullopt;
    return std::move(read.object);
}

void RecoveryStore::deleteFileIfExists(const QString &path) const
{
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (file.remove())
        return;
    // Someone else removing it first is as good as removing it ourselves.
    if (!QFileInfo::exists(path))
        return;
    throw fileSystemError(file);
}

QString RecoveryStore::loadOrCreateDeviceId() const
{
    const QString path = deviceIdArtifactPath();
    const QJsonValue stored =
        readProtectedJson(path).value_or(QJsonObject()).value(u"device_id"_qs);
    const QString current = stored.isString() ? stored.toString() : QString();
    if (isValidDeviceId(current))
        return current;

    setAsideIfNotAFile(path);
    setAsideIfNotAFile(path + u".tmp"_qs);
    const QString fresh = encodeBase64UrlNoPad(secureRandomBytes(32));
    OrderedJsonObject record;
    record.insert(u"v"_qs, 1).insert(u"device_id"_qs, fresh);
    writeProtectedArtifact(path, record);
    return fresh;
}

std::optional<QString> recoveryStoreBaseFolder(const QString &localAppData, const QString &appData)
{
    if (!localAppData.isEmpty())
        return localAppData;
    if (!appData.isEmpty())
        return appData;
    return std::nullopt;
}

QString recoveryStoreFolder(const QString &baseFolder)
{
    return baseFolder + pathSeparator + u"kavnir123"_qs + pathSeparator + u"connector"_qs;
}

RecoveryStore openRecoveryStore(DataProtectionBinding binding)
{
    std::optional<QString> base = recoveryStoreBaseFolder(qEnvironmentVariable("LOCALAPPDATA"),
                                                          qEnvironmentVariable("APPDATA"));
#ifndef Q_OS_WIN
    // Outside Windows neither variable is normally set; the user's data folder
    // stands in for them.
    if (!base) {
        const QString generic =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!generic.isEmpty())
            base = generic;
    }
#endif
    if (!base)
        throw UnsupportedOperationError(u"Windows 보안 저장소 경로를 사용할 수 없습니다."_qs);
    return RecoveryStore(recoveryStoreFolder(*base), std::move(binding));
}

bool isValidDeviceId(const QString &deviceId)
{
    if (deviceId.size() < 32 || deviceId.size() > 128)
        return false;
    for (const QChar c : deviceId) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace kavnir
