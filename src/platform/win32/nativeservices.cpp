#include "platform/platformservices.h"
#include "platform/win32/win32dataprotector.h"
#include "platform/win32/win32elevatedrunner.h"
#include "platform/win32/win32filesystem.h"
#include "platform/win32/win32networkadapters.h"
#include "platform/win32/win32registry.h"

namespace kavnir::platform {

Services nativeServices()
{
    static Win32Registry registry;
    static Win32DataProtector dataProtector;
    static Win32FileSystem fileSystem;
    static Win32NetworkAdapters networkAdapters;
    static Win32ElevatedRunner elevatedRunner;
    return Services{&registry, &dataProtector, &fileSystem, &networkAdapters, &elevatedRunner};
}

} // namespace kavnir::platform
