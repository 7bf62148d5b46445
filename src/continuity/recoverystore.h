#pragma once

#include "common/orderedjson.h"
#include "continuity/artifactread.h"
#include "continuity/dataprotectionbinding.h"
#include "continuity/protectedjsonread.h"

#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

namespace kavnir {

// The local store of every fact that must outlive a crash or a restart: one
// protected JSON object per file, written through a checked ".tmp" sibling so that an
// older record survives any write that does not complete. Keeps no state but its
// folder; every call goes to disk.
class RecoveryStore
{
public:
    static inline const QString parkedFileName = u"parked_session.dpapi"_qs;
    static inline const QString queueClaimFileName = u"pending_wait_queue_claim.dpapi"_qs;
    static inline const QString exitIntentFileName = u"pending_program_exit_1.dpapi"_qs;
    static inline const QString handoffFileName = u"pending_session_handoff.dpapi"_qs;
    static inline const QString deviceIdFileName = u"device_id.dpapi"_qs;

    // Files of 1 to this many bytes are read; anything else is never unprotected.
    static constexpr qint64 maxArtifactBytes = 65536;

    explicit RecoveryStore(QString folder, DataProtectionBinding binding = {});

    const QString &folder() const { return m_folder; }
    QString artifactPath(const QString &fileName) const;
    QString parkedArtifactPath() const { return artifactPath(parkedFileName); }
    QString queueClaimArtifactPath() const { return artifactPath(queueClaimFileName); }
    QString exitIntentArtifactPath() const { return artifactPath(exitIntentFileName); }
    QString handoffArtifactPath() const { return artifactPath(handoffFileName); }
    QString deviceIdArtifactPath() const { return artifactPath(deviceIdFileName); }

    // Returns once the file holds the new record; throws otherwise, leaving the file
    // at `path` as it was.
    void writeProtectedArtifact(const QString &path, const OrderedJsonObject &object) const;

    // Never throws: a missing file is `absent`, anything that is not a protected JSON
    // object of the allowed size is `unreadable`. An empty file is `unreadable`.
    ProtectedJsonRead readProtectedArtifact(const QString &path) const;

    // The object, or none for a missing or unreadable file.
    std::optional<QJsonObject> readProtectedJson(const QString &path) const;

    // Reads one typed record: `parse` gives the record or none when the object breaks
    // a rule of the record (it may also throw); both count as unreadable.
    template<typename Status, typename Record, typename Parser>
    ArtifactRead<Status, Record> readRecordArtifact(const QString &path, Parser parse) const
    {
        const ProtectedJsonRead read = readProtectedArtifact(path);
        if (read.status == ProtectedJsonRead::Status::absent)
            return {Status::absent, std::nullopt};
        if (read.status == ProtectedJsonRead::Status::valid) {
            try {
                std::optional<Record> record = parse(read.object);
                if (record)
                    return {Status::valid, std::move(record)};
            } catch (const std::exception &) {
            }
        }
        return {Status::unreadable, std::nullopt};
    }

    // Returns once the file is gone; throws only when it is still there.
    void deleteFileIfExists(const QString &path) const;
    void deleteParkedArtifact() const { deleteFileIfExists(parkedArtifactPath()); }
    void deleteQueueClaimArtifact() const { deleteFileIfExists(queueClaimArtifactPath()); }
    void deleteHandoffArtifact() const { deleteFileIfExists(handoffArtifactPath()); }

    // This computer's identity; a missing, damaged or foreign record is replaced by a
    // fresh one. Throws when the fresh one cannot be written.
    QString loadOrCreateDeviceId() const;

private:
    QByteArray unprotectToJsonText(const QByteArray &protectedBytes) const;

    QString m_folder;
    DataProtectionBinding m_binding;
};

// The first of the two application-data folders that is set and not empty.
std::optional<QString> recoveryStoreBaseFolder(const QString &localAppData, const QString &appData);

// The store folder below a base folder.
QString recoveryStoreFolder(const QString &baseFolder);

// The store under the current user's application data. Throws
// UnsupportedOperationError when there is no usable folder.
RecoveryStore openRecoveryStore(DataProtectionBinding binding = {});

// A device id as the service accepts it.
bool isValidDeviceId(const QString &deviceId);

} // namespace kavnir
