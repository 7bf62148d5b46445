#pragma once

#include <QString>

namespace kavnir {

// The identity a resumed connector proves it belongs to: namespace and member joined
// by U+2605, each part trimmed, ASCII-lower-cased and made of printable ASCII without
// the space. Throws FormatError for a bad part or a result over 512 UTF-8 bytes.
QString buildReconnectOwnerIdentity(const QString &ownerNamespace, const QString &member);

// True when the text splits into exactly two parts that build back to the same text.
bool isCanonicalOwnerIdentity(const QString &identity);

} // namespace kavnir
