/*
 * Derives a seat's ports from one base port and checks base ports and whole sets.
 */
#include "engine/engineportset.h"

#include "engine/launchvaluenormalizers.h"

namespace kavnir {

namespace {

constexpr int reservedUdpPort = 47991;

bool inPortRange(int port)
{
    return port >= 1024 && port <= 65535;
}

bool pairwiseDistinct(int a, int b, int c)
{
    return a != b && b != c && a != c;
}

} // namespace

EnginePortSet derivePortSet(int basePort)
{
    // Base 38989 gives https 38984, http 38989, RTSP 39010, video 38998, control 38999 and audio
    // 39000.
    return EnginePortSet{basePort - 5, basePort,      basePort + 21,
                         basePort + 9, basePort + 10, basePort + 11};
}

EnginePortSet defaultEnginePortSet()
{
    return derivePortSet(38989);
}

bool isValidBasePort(int port)
{
    // The bounds come from the outermost offsets: 1029 - 5 is 1024 and 65514 + 21 is 65535. Bases
    // 47980, 47981 and 47982 would put audio, control or video on 47991.
    return port >= 1029 && port <= 65514 && port != 47980 && port != 47981 && port != 47982;
}

std::optional<EnginePortSet> portSetFromBase(const QVariant &value)
{
    const std::optional<int> port = parsePortNumber(value);
    if (!port || !isValidBasePort(*port)) {
        return std::nullopt;
    }
    return derivePortSet(*port);
}

bool isValidPortSet(const EnginePortSet &set)
{
    // TCP and UDP have separate port spaces, so a number used once in each group is accepted.
    const bool tcpOk = inPortRange(set.httpPort) && inPortRange(set.rtspPort) &&
                       inPortRange(set.httpsPort) &&
                       pairwiseDistinct(set.httpPort, set.rtspPort, set.httpsPort);
    const bool udpOk = inPortRange(set.controlPort) && inPortRange(set.audioPort) &&
                       inPortRange(set.videoPort) && set.controlPort != reservedUdpPort &&
                       set.audioPort != reservedUdpPort && set.videoPort != reservedUdpPort &&
                       pairwiseDistinct(set.controlPort, set.audioPort, set.videoPort);
    return tcpOk && udpOk;
}

} // namespace kavnir
