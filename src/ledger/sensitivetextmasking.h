#pragma once

#include <QString>

namespace kavnir {

// Hides the streaming engine's and its host programs' names, the engine's mode tags
// and, when asked, IPv4 addresses of seat computers. Entries and exports both go
// through here so the member never sees them.
QString maskLedgerText(const QString &text, bool maskAddresses);

// The masking with address masking on.
QString maskSensitiveText(const QString &text);

// One line of the export that failure reports carry: the masking above plus every
// credential, session identifier, MAC address and mobile number we can recognise, in
// case one slipped into an entry despite the rule that callers never pass them.
QString redactExportLine(const QString &line);

} // namespace kavnir
