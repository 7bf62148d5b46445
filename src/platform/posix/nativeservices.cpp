/*
 * Builds one set of POSIX service objects and hands out pointers to them. Each is a function-local
 * static, made on the first call and kept until the program exits, so callers share the objects
 * and must not delete them. The file paths are worked out from the environment on that first call,
 * and later changes to the variables have no effect.
 */
#include "platform/platformservices.h"
#include "platform/posix/fileregistry.h"
#include "platform/posix/gcmdataprotector.h"
#include "platform/posix/posixcodesignature.h"
#include "platform/posix/posixchildlifetime.h"
#include "platform/posix/posixelevatedrunner.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/posix/posixnetworkadapters.h"
#include "platform/posix/posixprocesscontrol.h"
#include "platform/posix/posixshellopener.h"

#include <cstdlib>

namespace kavnir::platform {

namespace {

// Per-user files live where the desktop's base-directory rules put them.
std::string userFolder(const char *variable, const char *fallbackUnderHome)
{
    // A variable set to nothing counts as unset. XDG_CONFIG_HOME=/a gives /a/kavnir; without it,
    // HOME=/home/u gives /home/u/.config/kavnir.
    if (const char *value = std::getenv(variable); value && *value)
        return std::string(value) + "/kavnir";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/" + fallbackUnderHome + "/kavnir";
    return {};
}

std::string underFolder(const std::string &folder, const char *name)
{
    // An empty folder stays an empty path, because joining would give "/protection.key" at the
    // root of the file system. The data protector refuses to work with an empty path.
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace

Services nativeServices()
{
    static FileRegistry registry(
        underFolder(userFolder("XDG_CONFIG_HOME", ".config"), "current-user.registry"));
    static GcmDataProtector dataProtector(
        underFolder(userFolder("XDG_DATA_HOME", ".local/share"), "protection.key"));
    static PosixFileSystem fileSystem;
    static PosixNetworkAdapters networkAdapters;
    static PosixElevatedRunner elevatedRunner;
    // The stand-in's trust store is the root this build made.
    static PosixCodeSignature codeSignature(KAVNIR_CODE_SIGNING_ROOT_FILE);
    static PosixShellOpener shellOpener;
    static PosixChildLifetime childLifetime;
    static PosixProcessControl processControl;
    // These pointers are matched by position, so their order matters.
    Services services{&registry,       &dataProtector, &fileSystem,    &networkAdapters,
                      &elevatedRunner, &codeSignature, &shellOpener,   &childLifetime,
                      nullptr};
    services.processControl = &processControl;
    return services;
}

} // namespace kavnir::platform
