#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

namespace kavnir::platform {
class CodeSignatureVerifier;
class FileSystem;
class ProcessControl;
} // namespace kavnir::platform

namespace kavnir {

// The image names a running remote-support program shows, in the order they are ended.
QStringList remoteSupportImages();

// Where the remote-support program may be installed, in the order tried.
QStringList remoteSupportCandidates(const QString &launcherFolder);

// Ends every running copy of the remote-support program: one kill of each image, then up
// to three rounds of a pause, a look at the process list and a kill of what still runs.
// True once the list shows no copy. A list that cannot be read counts every image as
// running.
QCoro::Task<bool> stopRemoteSupportCopies(platform::ProcessControl *processes,
                                          std::chrono::milliseconds pause);

enum class RemoteSupportStart
{
    // A copy survived the kill rounds; nothing was started.
    copiesLeftRunning,
    started,
    // No installed copy that may run was found.
    noneInstalled,
};

struct RemoteSupportPlatform
{
    platform::ProcessControl *processes = nullptr;
    platform::FileSystem *files = nullptr;
    platform::CodeSignatureVerifier *signatures = nullptr;
};

// Stops the running copies, then starts the first candidate that exists and whose code
// signature names `publisher`. A candidate whose signature does not check out is passed
// over: the folders it may lie in can be writable by any user of the PC.
QCoro::Task<RemoteSupportStart> launchRemoteSupportProgram(RemoteSupportPlatform platform,
                                                           QString launcherFolder,
                                                           QString publisher,
                                                           std::chrono::milliseconds pause);

} // namespace kavnir
