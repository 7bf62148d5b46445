#pragma once

namespace kavnir {

// The first launches pin the process-wide TLS defaults to a safe floor; from the 50th
// launch on the platform defaults stay as they are.
bool isTlsHardeningLaunch(int launchCount);
void hardenDefaultTls();

} // namespace kavnir
