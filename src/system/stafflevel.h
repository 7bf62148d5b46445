#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <span>

namespace kavnir {

// The hidden staff level (0, 999, 9999 or 999999), probed once at start-up and fixed
// for the run, and the staff flag (level above 9000).
int probeStaffLevel();
int staffLevel();
bool staffFlag();

// Where the staff marker folders live. The built-in set is kept scrambled in the program.
struct StaffMarkers
{
    QString baseFolder;
    QString firstFolderName;
    QString secondFolderName;
};
StaffMarkers builtInStaffMarkers();

// The level the marker folders under `markers` give; plain files of those names count
// for nothing.
int staffLevelFor(const StaffMarkers &markers);

// The sixth sidebar entry's label, shown only at the staff level.
QString staffTabLabel();

// Turns a stored scrambled text back into its characters.
QString unscrambleBytes(std::span<const std::uint8_t> stored, std::uint8_t seed);

// The Desktop marker folder named by the test-mode code.
QString testModeMarkerPath(const QString &desktopFolder);

// True when the test-mode marker folder sits on the current user's Desktop.
QCoro::Task<bool> hasTestModeMarker();

} // namespace kavnir
