#pragma once

#include <QString>

namespace kavnir::bench {

// The viewer's cost per frame against its floor: it starts a bench seat of its own
// (benchseat.h), fetches `frames` frames one after another through the launcher's frame
// client (fetch, verify, decrypt) and decodes each as the spectating page does, then
// decodes the same JPEG as often with nothing else. Prints one line:
//   viewer frames N bytes B viewer_cpu_us X viewer_wall_us Y floor_cpu_us Z floor_wall_us W
// CPU times are the whole process's (every thread: the network's too); the seat's work
// is in its own process and counts nowhere.
int runFrameCost(const QString &program, int frames);

} // namespace kavnir::bench
