#pragma once

#include <QString>

namespace kavnir {

// Where a failure arose, as the member reads it to a counsellor (three digits), with
// the legacy code it came from, an upper-case reason and, when the failure text named
// one, the engine's own error number in a normal form ("WSA:10060"; empty when none).
struct SupportCodeInfo
{
    int supportCode = 0;
    int legacyCode = 0;
    QString reasonCode;
    QString rawEngineCode;

    friend bool operator==(const SupportCodeInfo &, const SupportCodeInfo &) = default;
};

} // namespace kavnir
