#pragma once

#include "engine/connectorlaunchoptions.h"
#include "engine/engineportset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavnir {

// The newest lines the console's run log keeps.
inline constexpr int runLogLineLimit = 500;

// What the run log shows of the connector's command line: never the sealed context.
QString maskLaunchArguments(const QStringList &arguments);

// `log` with `line` masked and added after a line break, cut to its newest lines.
QString appendRunLogLine(const QString &log, const QString &line);

// The ports of a direct start: those of the last PIN lookup while its address and base
// port still match the fields, else those derived from the base port, else the default.
EnginePortSet directLaunchPortSet(const std::optional<EnginePortSet> &lookedUpPorts,
                                  const QString &lookedUpAddress, const QString &address,
                                  int basePort);

struct DirectLaunchFields
{
    QString address;
    QString pin;
    int basePort = 0;
    EnginePortSet ports;
    int attempt = 1;
    int preset = 7;
    int connectionMode = 11;
    int fullScreenKey = 0;
};

// A test start of the connector: no member, no owner check, no resume.
ConnectorLaunchOptions directTestLaunchOptions(const DirectLaunchFields &fields);

// The base port field as a number: 0 for a text that is not a whole number.
int basePortFromText(const QString &text);

enum class AdminPasswordEffect
{
    unchanged,
    keep,
    forget,
};

// What one PIN lookup reply means.
struct AdminPinAnswer
{
    bool found = false;
    QString pin;
    EnginePortSet ports;
    // For a lookup that did not find the PIN: the message to show.
    QString failure;
    AdminPasswordEffect password = AdminPasswordEffect::unchanged;
};

AdminPinAnswer interpretAdminPinReply(int httpStatus, const QByteArray &body);

} // namespace kavnir
