/*
 * Maps each event type to its qualified name for display.
 */
#include "engine/engineevent.h"

namespace kavnir {

QString engineRuntimeEventTypeText(EngineRuntimeEventType type)
{
    const auto name = [type] {
        switch (type) {
        case EngineRuntimeEventType::processReady:
            return u"processReady"_qs;
        case EngineRuntimeEventType::firstFrame:
            return u"firstFrame"_qs;
        case EngineRuntimeEventType::visualOk:
            return u"visualOk"_qs;
        case EngineRuntimeEventType::inputFallback:
            return u"inputFallback"_qs;
        case EngineRuntimeEventType::viewClosed:
            return u"viewClosed"_qs;
        // Leaves the switch for the shared return, so a value outside the enumerators also reads
        // as failure. With no default label, compilers can still warn about an enumerator that
        // lacks a case.
        case EngineRuntimeEventType::failure:
            break;
        }
        return u"failure"_qs;
    };
    return u"EngineRuntimeEventType."_qs + name();
}

} // namespace kavnir
