#pragma once

namespace kavnir {

namespace platform {
class Registry;
}

// From now on, a settings hive that had to be set aside and started afresh leaves one
// warning in the session event ledger, also when that happened before this call.
void reportRegistryRepairsToLedger(platform::Registry &registry);

} // namespace kavnir
