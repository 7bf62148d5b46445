#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavnir::standin {

// What the connector learns from its one "--ctx=" argument.
struct OpenedLaunchContext
{
    QByteArray json;
    qint64 expiresAtMs = 0;
    QStringList optionList;
    QString ownerIdentity;
    bool ownerCheck = false;
    int mouseSpeedAbsolute = 0;
    int mouseSpeedRelative = 0;
};

struct LaunchContextOpening
{
    std::optional<OpenedLaunchContext> context;
    QString error; // why it was refused; empty when opened
};

// The connector's side of the seal, written apart from the launcher's so that the
// round trip checks one against the other. Refuses anything that is not exactly the
// canonical token, fails the tag, does not parse, or has expired at nowMs.
LaunchContextOpening openLaunchContext(const QString &argument, const QByteArray &key,
                                       const QByteArray &label, qint64 nowMs);

} // namespace kavnir::standin
