/*
 * Gathers the Windows implementations of the platform services into one table of plain pointers.
 * Callers own none of the objects, which stay with the function that hands them out.
 */
#include "platform/platformservices.h"
#include "platform/win32/win32codesignature.h"
#include "platform/win32/win32childlifetime.h"
#include "platform/win32/win32dataprotector.h"
#include "platform/win32/win32elevatedrunner.h"
#include "platform/win32/win32filesystem.h"
#include "platform/win32/win32networkadapters.h"
#include "platform/win32/win32processcontrol.h"
#include "platform/win32/win32registry.h"
#include "platform/win32/win32shellopener.h"
#include "platform/win32/win32soundplayer.h"

namespace kavnir::platform {

Services nativeServices()
{
    // Function-local statics are built on the first call and last until the program ends, so the
    // pointers stay valid and repeated calls give out the same objects.
    static Win32Registry registry;
    static Win32DataProtector dataProtector;
    static Win32FileSystem fileSystem;
    static Win32NetworkAdapters networkAdapters;
    static Win32ElevatedRunner elevatedRunner;
    static Win32CodeSignature codeSignature;
    static Win32ShellOpener shellOpener;
    static Win32ChildLifetime childLifetime;
    static Win32SoundPlayer soundPlayer;
    static Win32ProcessControl processControl;
    Services services{&registry,       &dataProtector, &fileSystem,  &networkAdapters,
                      &elevatedRunner, &codeSignature, &shellOpener, &childLifetime,
                      &soundPlayer};
    // Set by name, since the brace list above stops at the sound player.
    services.processControl = &processControl;
    return services;
}

} // namespace kavnir::platform
