#pragma once

namespace kavnir::platform {

// The system's requests that the program end (on Linux SIGTERM, SIGINT and SIGHUP) turned
// into bytes on a descriptor, so that the event loop answers them in its own time rather
// than inside a signal handler. The first call installs the handlers; every call returns
// the same descriptor, which becomes readable once a request arrived. -1 where the system
// asks otherwise: Windows ends a windowed program through its window messages.
int quitRequestDescriptor();

// Reads away the requests that arrived on the descriptor; true when there was one.
bool takeQuitRequests(int descriptor);

} // namespace kavnir::platform
