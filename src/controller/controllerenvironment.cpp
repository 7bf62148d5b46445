/*
 * Takes the folder from Qt, so a QCoreApplication must exist before the call.
 */
#include "controller/controllerenvironment.h"

#include <QCoreApplication>

namespace kavnir {

ControllerEnvironment ControllerEnvironment::ofRunningProcess()
{
    return ControllerEnvironment{QCoreApplication::applicationDirPath()};
}

} // namespace kavnir
