#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace kavnir {

// The sizes an installer may have, in bytes.
inline constexpr qint64 installerMinimumSize = 102401;
inline constexpr qint64 installerMaximumSize = 262144000;

// Called after each chunk with the bytes received so far and the stated length (none when
// the service sent no length).
using InstallerProgress = std::function<void(qint64 received, std::optional<qint64> total)>;

// The installer file, or the download error's message for the member.
struct InstallerDownload
{
    std::optional<QString> file;
    QString errorMessage;
};

// How long a download may take: the response headers must come within `headers`; after
// that no `idle` stretch may pass without data and the whole transfer must end within
// `total`. Defaults come from the timings table.
struct InstallerDownloadLimits
{
    std::chrono::milliseconds headers;
    std::chrono::milliseconds idle;
    std::chrono::milliseconds total;

    static InstallerDownloadLimits fromTimings();
};

// The name the installer is saved under: the last path segment of the address with the
// characters Windows refuses in names replaced, or "kavnir_setup.exe" when that is not a
// plausible ".exe" name.
QString installerFileName(const QUrl &address);

// Whether a length the service states is one an installer can have.
bool isAcceptableInstallerLength(qint64 statedLength);

// Streams the installer into "<name>.part" in `targetFolder` and renames it into place.
// On every failure the partial file is gone afterwards.
QCoro::Task<InstallerDownload> downloadInstaller(QUrl address, InstallerProgress progress,
                                                 QString targetFolder,
                                                 InstallerDownloadLimits limits);
QCoro::Task<InstallerDownload> downloadInstaller(QUrl address, InstallerProgress progress,
                                                 QString targetFolder);

} // namespace kavnir
