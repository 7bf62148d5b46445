#include "platform/quitrequests.h"

namespace kavnir::platform {

// A windowed program on Windows is asked to end through its window messages (the close
// button, the end of the session), which reach the program's event loop on their own.
int quitRequestDescriptor()
{
    return -1;
}

bool takeQuitRequests(int)
{
    return false;
}

} // namespace kavnir::platform
