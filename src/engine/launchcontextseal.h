#pragma once

#include "engine/connectorlaunchoptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace kavnir {

// The longest token the connector accepts after "--ctx=".
inline constexpr qsizetype maxLaunchContextTokenLength = 24576;

// How long a sealed context stays valid after sealing.
inline constexpr qint64 launchContextLifetimeMs = 90000;

// The sealed document: compact JSON with its keys in the connector's fixed order.
QByteArray launchContextPlaintext(const QStringList &optionList, qint64 expiresAtMs,
                                  const QString &ownerIdentity, bool ownerCheck,
                                  int mouseSpeedAbsolute, int mouseSpeedRelative);

// "v1.<nonce>.<ciphertext>.<tag>" under the build's launch-context key and label.
QString launchContextToken(const QByteArray &plaintext, const QByteArray &nonce);

// Seals the option list with a fresh nonce and expiry; gives the "--ctx=" argument.
// Throws InvalidArgumentError for an empty list and StateError for an over-long token.
QCoro::Task<QString> sealLaunchContext(QStringList optionList, int mouseSpeedAbsolute,
                                       int mouseSpeedRelative, QString ownerIdentity,
                                       bool ownerCheck);

// Checks the options, then seals their option list. Gives the connector's whole
// command line: exactly one "--ctx=" argument. Throws StateError for a refused record.
QCoro::Task<QStringList> buildConnectorArguments(ConnectorLaunchOptions options);

} // namespace kavnir
