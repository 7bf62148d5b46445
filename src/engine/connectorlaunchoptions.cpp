/*
 * Turns launch options into the connector's argument list and derives changed copies of them,
 * leaving the options passed in untouched. Engine, preset, game mode and ports are normalised or
 * resolved by helpers on their way into the list, so the list can differ from the raw fields. A
 * caller that needs the values really sent should ask effectiveGameMode and chosenPortSet.
 */
#include "engine/connectorlaunchoptions.h"

#include "engine/launchvaluenormalizers.h"

namespace kavnir {

namespace {

bool isDirectInputMode(int mode)
{
    return mode >= 11 && mode <= 13;
}

} // namespace

int effectiveGameMode(const ConnectorLaunchOptions &options)
{
    // Mode 12 with an engine that normalises to something other than "gd" becomes 11, and with
    // "gd" stays 12. Modes other than 12 and 13 pass through unchecked.
    if ((options.gameMode == 12 || options.gameMode == 13) &&
        normalizeStreamEngine(options.streamEngine) != u"gd") {
        return 11;
    }
    return options.gameMode;
}

bool allowsInputFallback(const ConnectorLaunchOptions &options)
{
    // The engine rule comes first, so a requested 13 without the "gd" engine enters the
    // normalisation as 11.
    const int mode = normalizeGameMode(effectiveGameMode(options));
    return mode == 12 || mode == 13;
}

ConnectorLaunchOptions clientSafeCopy(const ConnectorLaunchOptions &options)
{
    ConnectorLaunchOptions copy = options;
    copy.clientSafe = true;
    return copy;
}

ConnectorLaunchOptions withGameMode(const ConnectorLaunchOptions &options, int mode)
{
    // The raw mode is compared, not the effective one. From 11 to 12 gives a changed copy; from 11
    // to 20, or from 5 to 12, gives the options back unchanged and without an error.
    if (mode == options.gameMode || !isDirectInputMode(options.gameMode) ||
        !isDirectInputMode(mode)) {
        return options;
    }
    ConnectorLaunchOptions copy = options;
    copy.gameMode = mode;
    return copy;
}

EnginePortSet chosenPortSet(const ConnectorLaunchOptions &options)
{
    if (options.portSet && isValidPortSet(*options.portSet)) {
        return *options.portSet;
    }
    return portSetFromBase(options.basePort).value_or(defaultEnginePortSet());
}

QStringList buildConnectorArgumentList(const ConnectorLaunchOptions &options)
{
    // Resolved once, so that all port arguments come from the same set.
    const EnginePortSet ports = chosenPortSet(options);
    QStringList list;
    list << u"/try="_qs + QString::number(options.attempt);
    if (!options.pairingPin.isEmpty()) {
        list << u"/pincode="_qs + options.pairingPin;
    }
    if (!options.targetAddress.isEmpty()) {
        list << u"/targetip="_qs + options.targetAddress;
    }
    // /baseport carries the HTTP port of the chosen set, not options.basePort; the two can differ
    // when an explicit port set wins.
    list << u"/streamengine="_qs + normalizeStreamEngine(options.streamEngine)
         << u"/baseport="_qs + QString::number(ports.httpPort)
         << u"--tcp-https-port="_qs + QString::number(ports.httpsPort)
         << u"--tcp-http-port="_qs + QString::number(ports.httpPort)
         << u"--tcp-rtsp-port="_qs + QString::number(ports.rtspPort)
         << u"--udp-video-port="_qs + QString::number(ports.videoPort)
         << u"--udp-control-port="_qs + QString::number(ports.controlPort)
         << u"--udp-audio-port="_qs + QString::number(ports.audioPort)
         << u"/preset="_qs + QString::number(normalizeStreamPreset(options.preset))
         << u"/gamemode="_qs + QString::number(effectiveGameMode(options));
    // Zero is a value of its own here: a fullMode of 0 is sent as /fullmode=0, and only an unset
    // one is left out.
    if (options.fullMode) {
        list << u"/fullmode="_qs + QString::number(*options.fullMode);
    }
    if (options.test) {
        list << u"/testmode"_qs;
    }
    if (options.resume) {
        list << u"/resume=1"_qs;
    }
    // Only a zero offset is left out; a negative one is sent with its sign, -250 as
    // /ownerclockoffsetms=-250.
    if (options.ownerClockOffsetMs != 0) {
        list << u"/ownerclockoffsetms="_qs + QString::number(options.ownerClockOffsetMs);
    }
    if (!options.fileTransferEndpoint.isEmpty()) {
        list << u"/fileapi="_qs + options.fileTransferEndpoint;
    }
    if (!options.fileTransferSession.isEmpty()) {
        list << u"/filesession="_qs + options.fileTransferSession;
    }
    if (options.clientSafe) {
        list << u"/clientsafe=1"_qs;
    }
    return list;
}

} // namespace kavnir
