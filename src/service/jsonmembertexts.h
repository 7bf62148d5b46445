#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace kavnir {

// The source text of every member of a top-level JSON object, by decoded key; none
// when the text is not an object. QJsonDocument forgets how a number was written
// (11 and 11.0 become the same double), and the service's integer fields must be
// told apart by exactly that.
std::optional<QHash<QString, QByteArray>> topLevelMemberTexts(QByteArrayView json);

} // namespace kavnir
