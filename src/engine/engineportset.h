#pragma once

#include <QVariant>

#include <optional>

namespace kavnir {

// The six host ports of a seat's game-stream host. Three are TCP (https, http, RTSP)
// and three UDP (video, control, audio); all are derived from one base port, the
// http port.
struct EnginePortSet
{
    int httpsPort = 0;
    int httpPort = 0;
    int rtspPort = 0;
    int videoPort = 0;
    int controlPort = 0;
    int audioPort = 0;

    friend bool operator==(const EnginePortSet &, const EnginePortSet &) = default;
};

// The set derived from base 38989.
EnginePortSet defaultEnginePortSet();

// The derivation itself, with no checks.
EnginePortSet derivePortSet(int basePort);

// A base port whose derived ports all stay in 1024..65535 and whose UDP ports stay
// clear of 47991; 47980..47982 are refused as well.
bool isValidBasePort(int port);

// The set derived from a whole-number base port, when that base port is valid.
std::optional<EnginePortSet> portSetFromBase(const QVariant &value);

// TCP ports in range and distinct, UDP ports in range, distinct and never 47991.
bool isValidPortSet(const EnginePortSet &set);

} // namespace kavnir
