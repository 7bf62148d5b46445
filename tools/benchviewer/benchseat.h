#pragma once

namespace kavnir::bench {

// The seat's side of the viewer benchmark, run as a process of its own so that its work
// never counts as the viewer's: the stand-in watch-frame endpoint on loopback, serving
// one picture of a seat's screen. It reads "GRANT CLIENT SECRET WIDTH HEIGHT QUALITY"
// (SECRET in hexadecimal) as the first line of its standard input, answers
// "seat PORT PIN BYTES" (PIN its certificate's SHA-1 in hexadecimal, BYTES the picture's
// size) and serves until its standard input ends.
int runBenchSeat();

} // namespace kavnir::bench
