#pragma once

#include "engine/engineportset.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kavnir {

// Everything one connector start needs. Treated as immutable: flows derive changed
// copies (client-safe, another game mode) instead of editing a record in use.
struct ConnectorLaunchOptions
{
    QString targetAddress;
    QString pairingPin;
    int basePort = 0;
    std::optional<EnginePortSet> portSet;
    int attempt = 1;
    int preset = 7;
    int gameMode = 11;
    std::optional<int> fullMode;
    QString streamEngine = u"legacy"_qs;
    bool test = false;
    bool resume = false;
    QString ownerIdentity;
    bool ownerCheck = false;
    qint64 ownerClockOffsetMs = 0;
    int mouseSpeedAbsolute = 0;
    int mouseSpeedRelative = 0;
    // Empty when the seat offers no file transfer. Plain texts rather than optional ones:
    // GCC 12 warns, wrongly, that a copied std::optional<QString> may be uninitialised.
    QString fileTransferEndpoint;
    QString fileTransferSession;
    bool clientSafe = false;

    friend bool operator==(const ConnectorLaunchOptions &,
                           const ConnectorLaunchOptions &) = default;
};

// Modes 12 and 13 drive the seat's HID input and exist only on the "gd" engine.
int effectiveGameMode(const ConnectorLaunchOptions &options);

// Whether the connector may fall back from HID input to mode 11 in this launch.
bool allowsInputFallback(const ConnectorLaunchOptions &options);

ConnectorLaunchOptions clientSafeCopy(const ConnectorLaunchOptions &options);

// Only a change among the modes 11, 12 and 13 is ever made; anything else keeps the
// options as they are.
ConnectorLaunchOptions withGameMode(const ConnectorLaunchOptions &options, int mode);

// The port set the connector is told to use: the options' own set when it is valid,
// else the set derived from the base port, else the default set.
EnginePortSet chosenPortSet(const ConnectorLaunchOptions &options);

// The connector's option list in its fixed order; it travels only inside the sealed
// launch context, never on the command line.
QStringList buildConnectorArgumentList(const ConnectorLaunchOptions &options);

} // namespace kavnir
