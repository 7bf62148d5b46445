#pragma once

#include "platform/codesignature.h"
#include "platform/childlifetime.h"
#include "platform/dataprotector.h"
#include "platform/elevatedrunner.h"
#include "platform/filesystem.h"
#include "platform/networkadapters.h"
#include "platform/processcontrol.h"
#include "platform/registry.h"
#include "platform/shellopener.h"
#include "platform/soundplayer.h"

namespace kavnir::platform {

// The operating-system services the launcher uses, one of each. Not owned.
struct Services
{
    Registry *registry = nullptr;
    DataProtector *dataProtector = nullptr;
    FileSystem *fileSystem = nullptr;
    NetworkAdapters *networkAdapters = nullptr;
    ElevatedRunner *elevatedRunner = nullptr;
    CodeSignatureVerifier *codeSignature = nullptr;
    ShellOpener *shellOpener = nullptr;
    ChildLifetime *childLifetime = nullptr;
    // None where the system has no sound player of its own.
    SoundPlayer *soundPlayer = nullptr;
    ProcessControl *processControl = nullptr;
};

// The implementation for the operating system the program was built for; lives for the
// whole run.
Services nativeServices();

// The set the launcher uses; the native one unless a test replaced it.
Services services();

// Replaces the process-wide set for its lifetime (tests swap in fakes this way).
class ScopedServicesOverride
{
public:
    explicit ScopedServicesOverride(const Services &replacement);
    ~ScopedServicesOverride();
    ScopedServicesOverride(const ScopedServicesOverride &) = delete;
    ScopedServicesOverride &operator=(const ScopedServicesOverride &) = delete;

private:
    Services m_previous;
};

} // namespace kavnir::platform
