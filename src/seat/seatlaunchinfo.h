#pragma once

#include "engine/connectorlaunchoptions.h"
#include "engine/engineportset.h"
#include "service/servicesession.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace kavnir {

// The seat fields of a good `start` reply, or of the `reopen_payload` of a reopen
// check: the same object either way, read only through the functions below.
using SeatStartPayload = QJsonObject;

// Checks a seat reply field by field and builds the connector's options from it. On
// success the seat data is written into `session`; the session key is stored before
// the later checks so that a caller can still end a session whose other fields fail.
// Every failed check throws ServiceFormatError with its Korean text.
ConnectorLaunchOptions parseSeatLaunchInfo(ServiceSession &session, const SeatStartPayload &payload,
                                           bool resumeMode = false);

// The six connect ports of an external address: none when none of them is given.
// Throws ServiceFormatError when only some are given or the set is not usable.
std::optional<EnginePortSet> parseConnectPorts(const SeatStartPayload &payload);

// `connect_host` when the seat is reached through an external address, else `pc_ip`.
// Throws ServiceFormatError for an address that does not parse.
QString resolveConnectTarget(const SeatStartPayload &payload);

// The seat host's own ports, falling back to the set derived from `sunshine_port` and
// then to the default set; never fails.
EnginePortSet parseSunshinePorts(const SeatStartPayload &payload);

// The text of a reply value as the service means it: a string as is, a number in
// decimal, a boolean as "true"/"false", empty for null or absent.
QString replyText(const QJsonValue &value);

// A flag the service may send as true, 1 or "1".
bool replyFlag(const QJsonValue &value);

} // namespace kavnir
