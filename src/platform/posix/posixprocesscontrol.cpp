/*
 * Finds and ends programs through /proc and signals, and starts them with posix_spawn.
 * runningImages and killImage each take a new snapshot of process ids, parents and image names and
 * compare the names in lower case; killImage then follows the parent ids down to the descendants.
 * A snapshot is not refreshed while in use, so a process that begins after it was taken is not
 * seen.
 */
#include "platform/posix/posixprocesscontrol.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace kavnir::platform {

namespace {

struct ProcessEntry
{
    pid_t pid = 0;
    pid_t parent = 0;
    std::string image;
};

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The executable's file name; a kernel thread or a process of another user whose link
// cannot be read falls back to the short name the kernel keeps.
std::string imageOf(const std::filesystem::path &folder)
{
    // With an error code, a link that cannot be read leads to the fallback instead of an
    // exception.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink(folder / "exe", error);
    if (!error)
        return executable.filename().string();
    std::ifstream comm(folder / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

pid_t parentOf(const std::filesystem::path &folder)
{
    std::ifstream stat(folder / "stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks; the parent id is the second field after it.
    const auto close = line.rfind(')');
    // The last parenthesis is sought because the name may contain some itself. In `42 (my app) S
    // 7`, the state stands two characters after it and the parent id four, so 7 is read. A missing
    // or cut line gives 0.
    if (close == std::string::npos || close + 4 > line.size())
        return 0;
    return static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
}

std::optional<std::vector<ProcessEntry>> listProcesses()
{
    std::error_code error;
    std::filesystem::directory_iterator folders("/proc", error);
    if (error)
        return std::nullopt;
    std::vector<ProcessEntry> entries;
    for (const auto &folder : folders) {
        const std::string name = folder.path().filename().string();
        // The folders in /proc named by digits alone are the processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        // A process that ends during the walk can still be entered, with parent 0 and an empty
        // name.
        entries.push_back(
            {static_cast<pid_t>(std::stoi(name)), parentOf(folder.path()), imageOf(folder.path())});
    }
    return entries;
}

// Descendants are killed before `root`. The links come from the snapshot, so they still hold after
// a parent has died and the kernel has given its children a new one.
void killTree(pid_t root, const std::vector<ProcessEntry> &entries)
{
    for (const ProcessEntry &entry : entries) {
        if (entry.parent == root && entry.pid != root)
            killTree(entry.pid, entries);
    }
    ::kill(root, SIGKILL);
}

} // namespace

std::optional<std::vector<std::string>>
PosixProcessControl::runningImages(const std::vector<std::string> &imageNames)
{
    const auto entries = listProcesses();
    if (!entries)
        return std::nullopt;
    std::vector<std::string> running;
    for (const std::string &name : imageNames) {
        const std::string wanted = lowered(name);
        const bool found = std::any_of(entries->begin(), entries->end(), [&](const auto &entry) {
            return lowered(entry.image) == wanted;
        });
        // The caller's own spelling is returned, not the one found in /proc.
        if (found)
            running.push_back(name);
    }
    return running;
}

void PosixProcessControl::killImage(const std::string &imageName)
{
    const auto entries = listProcesses();
    if (!entries)
        return;
    const std::string wanted = lowered(imageName);
    for (const ProcessEntry &entry : *entries) {
        // The launcher's own process is not taken as a starting point, even when its image
        // matches.
        if (entry.pid != ::getpid() && lowered(entry.image) == wanted)
            killTree(entry.pid, *entries);
    }
}

bool PosixProcessControl::start(const std::string &program,
                                const std::vector<std::string> &arguments)
{
    // Each argument stays one word, with its blanks and quotes untouched.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Nobody waits for the program; this reaps it when it ends.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace kavnir::platform
