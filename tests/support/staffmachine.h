#pragma once

#include "../platform/fakeplatform.h"
#include "platform/platformservices.h"
#include "system/stafflevel.h"

#include <QDir>
#include <QTest>

namespace kavnir::test {

// Probes the staff level on a machine that holds the built-in staff folders; the level
// found holds for the rest of the process. Header only: the fake file system is built
// into each test that uses it.
inline void probeStaffLevelOnStaffMachine()
{
    const StaffMarkers markers = builtInStaffMarkers();
    FakeFileSystem fileSystem;
    fileSystem.folders = {
        markers.baseFolder.toStdString(),
        QString(markers.baseFolder + QDir::separator() + markers.firstFolderName).toStdString()};
    platform::Services services = platform::services();
    services.fileSystem = &fileSystem;
    platform::ScopedServicesOverride override(services);
    QCOMPARE(probeStaffLevel(), 9999);
}

} // namespace kavnir::test
