#pragma once

#include <QString>

namespace kavnir {

// Where the controller looks for what lies beside the launcher (the `autologin`
// marker folder, later the connector). The running launcher uses its own folder;
// tests hand in a folder of their own.
struct ControllerEnvironment
{
    QString executableFolder;

    static ControllerEnvironment ofRunningProcess();
};

} // namespace kavnir
