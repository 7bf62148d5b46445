/*
 * Derives the staff level from which marker folders exist and keeps it in one process-wide number.
 * probeStaffLevel() has to run first: staffLevel() and staffFlag() only read that number and give
 * 0 until then. Folder names and the tab label are unscrambled again at each call. The test-mode
 * marker is separate and not cached, so hasTestModeMarker() looks at the disk each time.
 */
#include "system/stafflevel.h"

#include "buildsettings.h"
#include "platform/platformservices.h"

#include <QDir>

#include <atomic>
#include <mutex>

namespace kavnir {

namespace {

// Atomic, so that other threads may read the level while the probe stores it.
std::atomic<int> probedLevel{0};

bool folderExists(const QString &path)
{
    platform::FileSystem *fileSystem = platform::services().fileSystem;
    return fileSystem && !path.isEmpty() && fileSystem->folderExists(path.toStdString());
}

} // namespace

QString unscrambleBytes(std::span<const std::uint8_t> stored, std::uint8_t seed)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(stored.size()));
    std::uint8_t key = seed;
    for (const std::uint8_t byte : stored) {
        // The key advances before it is used, so the first byte is combined with the stepped key
        // and not with the seed. The cut to 8 bits is part of the sequence: with a multiplier of
        // 5, an increment of 3 and a seed of 10, the keys would run 53, then 268 - 256 = 12.
        key = std::uint8_t(key * build::staffKeystreamMultiplier + build::staffKeystreamIncrement);
        bytes.append(char(byte ^ key));
    }
    // Decoded only once all bytes are restored, because one UTF-8 character may span several of
    // them.
    return QString::fromUtf8(bytes);
}

StaffMarkers builtInStaffMarkers()
{
#ifdef Q_OS_WIN
    const QString base =
        unscrambleBytes(build::staffBaseFolderWindows, build::staffBaseFolderWindowsSeed);
#else
    const QString base =
        unscrambleBytes(build::staffBaseFolderLinux, build::staffBaseFolderLinuxSeed);
#endif
    return StaffMarkers{base, unscrambleBytes(build::staffFirstFolder, build::staffFirstFolderSeed),
                        unscrambleBytes(build::staffSecondFolder, build::staffSecondFolderSeed)};
}

QString staffTabLabel()
{
    return unscrambleBytes(build::staffTabLabel, build::staffTabLabelSeed);
}

int staffLevelFor(const StaffMarkers &markers)
{
    if (!folderExists(markers.baseFolder))
        return 0;
    const QString prefix = markers.baseFolder + QDir::separator();
    // The second folder is tested first, so it wins when both exist. The base folder alone gives
    // 999, with the first folder 9999, with the second 999999.
    if (folderExists(prefix + markers.secondFolderName))
        return 999999;
    return folderExists(prefix + markers.firstFolderName) ? 9999 : 999;
}

// The level holds for the run: folders made or removed later count from the next start.
int probeStaffLevel()
{
    static std::once_flag probed;
    std::call_once(probed, [] {
        try {
            probedLevel = staffLevelFor(builtInStaffMarkers());
        } catch (const std::exception &) {
            // Catching here makes a failed probe final at level 0; an exception leaving call_once
            // would let the next call probe again.
            probedLevel = 0;
        }
    });
    return probedLevel;
}

int staffLevel()
{
    return probedLevel;
}

bool staffFlag()
{
    // Passes 9999 and 999999 but not 999, so the base folder alone does not set the flag.
    return probedLevel > 9000;
}

QString testModeMarkerPath(const QString &desktopFolder)
{
    QString path = desktopFolder.trimmed();
    // Trailing separators go first so that exactly one is added back: "/home/u/Desktop//" becomes
    // "/home/u/Desktop" before the join.
    while (path.endsWith(u'\\') || path.endsWith(u'/'))
        path.chop(1);
    return path + QDir::separator() + QString::fromLatin1(build::testModeCode);
}

QCoro::Task<bool> hasTestModeMarker()
{
    try {
        platform::FileSystem *fileSystem = platform::services().fileSystem;
        const std::optional<std::string> desktop =
            fileSystem ? fileSystem->desktopFolder() : std::nullopt;
        // A blank desktop path would put the marker directly under the root, since only the
        // separator and the code would remain.
        if (!desktop || QString::fromStdString(*desktop).trimmed().isEmpty())
            co_return false;
        co_return folderExists(testModeMarkerPath(QString::fromStdString(*desktop)));
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace kavnir
