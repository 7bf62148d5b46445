/*
 * Both calls hand a word list to startDetached, which looks the opener up in PATH, spawns it and
 * leaves a detached thread to reap it. True means that the opener started, not that it managed to
 * open the address.
 */
#include "platform/posix/posixshellopener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace kavnir::platform {

namespace {

bool startDetached(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener cannot read the launcher's input; output and errors are still shared with it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace

bool PosixShellOpener::openExternally(const std::string &address)
{
    return startDetached({"xdg-open", address});
}

bool PosixShellOpener::openWithFileBrowser(const std::string &address)
{
    return startDetached({"gio", "open", address});
}

} // namespace kavnir::platform
