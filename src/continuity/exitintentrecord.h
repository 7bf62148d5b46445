#pragma once

#include "common/orderedjson.h"
#include "continuity/recoverystore.h"
#include "service/servicesession.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavnir {

// The program-exit record of a marked session, keys in their fixed order.
OrderedJsonObject exitIntentToJson(const ServiceSession &session);

// Writes the record, or over the record of the very same intent. Throws StateError
// when another intent is stored (it is never overwritten) and passes on the failure
// of reading the stored one (an unreadable record is never overwritten either) or of
// the write.
void storeExitIntent(const RecoveryStore &store, const OrderedJsonObject &record);

// The stored record, or none when there is no file. Throws FormatError when a file is
// there that is not a complete record.
std::optional<QJsonObject> readExitIntentArtifact(const RecoveryStore &store);

// Deletes the stored record of that session and key only. Throws StateError for a
// record of another intent (and leaves it), and passes on a failed read or delete.
void deleteExitIntentArtifact(const RecoveryStore &store, const QString &sessionKey,
                              const QString &eventKey);

// The stored record belongs to the session's intent (same session and event key).
bool isRecordOfIntent(const QJsonObject &record, const ServiceSession &session);

// A session rebuilt from a stored record, already marked, that re-sends exactly the
// stored end. Throws FormatError for a record of the wrong form.
ServiceSession buildExitIntentSession(const QJsonObject &record);

} // namespace kavnir
