#pragma once

#include <QString>

namespace kavnir {

enum class EngineRuntimeEventType
{
    processReady,
    firstFrame,
    visualOk,
    inputFallback,
    viewClosed,
    failure,
};

// "EngineRuntimeEventType." and the value's name, as the ledger shows it.
QString engineRuntimeEventTypeText(EngineRuntimeEventType type);

// One thing the connector reported, from its output, a marker file, its log or its
// exit. The code is 0 or a failure code in 400..9999.
struct EngineEvent
{
    EngineRuntimeEventType type = EngineRuntimeEventType::failure;
    int code = 0;
    QString message;
    QString source;

    friend bool operator==(const EngineEvent &, const EngineEvent &) = default;
};

} // namespace kavnir
