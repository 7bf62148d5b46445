/*
 * Ends running copies of the remote-support program and then starts an installed one, in that
 * order, so a start is attempted only once the process list is free of them. Candidates are tried
 * in turn until one exists, passes the signature check and starts. The platform objects are plain
 * pointers used across the pauses, so they must outlive the coroutine.
 */
#include "account/remotesupport.h"

#include "common/logcategories.h"
#include "common/sleep.h"
#include "platform/codesignature.h"
#include "platform/filesystem.h"
#include "platform/processcontrol.h"

namespace kavnir {

namespace {

// With a pause of 500 ms, three rounds come to about 1.5 seconds of waiting and, with the first
// kill, at most four passes.
constexpr int killRounds = 3;

std::vector<std::string> imageNames()
{
    std::vector<std::string> names;
    for (const QString &image : remoteSupportImages())
        names.push_back(image.toStdString());
    return names;
}

void killAll(platform::ProcessControl *processes, const std::vector<std::string> &images)
{
    for (const std::string &image : images)
        processes->killImage(image);
}

// The images still running; all of them when the list cannot be read.
std::vector<std::string> stillRunning(platform::ProcessControl *processes)
{
    const std::vector<std::string> images = imageNames();
    // An unreadable list must not pass for an empty one, or a start could go ahead beside a
    // running copy.
    return processes->runningImages(images).value_or(images);
}

bool startVerified(const RemoteSupportPlatform &platform, const QString &candidate,
                   const QString &publisher)
{
    const platform::SignatureCheck check =
        platform.signatures->openVerified(candidate.toStdString(), {publisher.toStdString(), {}});
    // Both must hold: a trusted verdict without a program gives no path to start from.
    if (check.verdict != platform::SignatureVerdict::trusted || !check.program) {
        qCWarning(lcAccount) << "remote-support candidate passed over, signature"
                             << int(check.verdict);
        return false;
    }
    // The path comes from the checked program and not from `candidate`.
    return platform.processes->start(check.program->startPath(), {});
}

} // namespace

QStringList remoteSupportImages()
{
    return {u"AnyDesk.exe"_qs, u"anydesk52.exe"_qs};
}

QStringList remoteSupportCandidates(const QString &launcherFolder)
{
    return {u"C:\\Tarnel\\anydesk\\anydesk52.exe"_qs,
            launcherFolder + u"\\anydesk\\anydesk52.exe"_qs,
            launcherFolder + u"\\anydesk\\anydesk.exe"_qs,
            u"C:\\Program Files (x86)\\AnyDesk\\AnyDesk.exe"_qs,
            u"C:\\Program Files\\AnyDesk\\AnyDesk.exe"_qs};
}

QCoro::Task<bool> stopRemoteSupportCopies(platform::ProcessControl *processes,
                                          std::chrono::milliseconds pause)
{
    killAll(processes, imageNames());
    for (int round = 0; round < killRounds; ++round) {
        // The pause comes before the look, giving killed processes time to leave the list.
        co_await sleepAtLeast(pause);
        const std::vector<std::string> running = stillRunning(processes);
        if (running.empty())
            co_return true;
        killAll(processes, running);
    }
    co_return false;
}

QCoro::Task<RemoteSupportStart> launchRemoteSupportProgram(RemoteSupportPlatform platform,
                                                           QString launcherFolder,
                                                           QString publisher,
                                                           std::chrono::milliseconds pause)
{
    if (!co_await stopRemoteSupportCopies(platform.processes, pause))
        co_return RemoteSupportStart::copiesLeftRunning;
    for (const QString &candidate : remoteSupportCandidates(launcherFolder)) {
        if (!platform.files->fileExists(candidate.toStdString()))
            continue;
        // A failed signature check and a failed start both give false, so the search moves on;
        // when the last candidate fails too, the answer is `noneInstalled`.
        if (startVerified(platform, candidate, publisher))
            co_return RemoteSupportStart::started;
    }
    co_return RemoteSupportStart::noneInstalled;
}

} // namespace kavnir
