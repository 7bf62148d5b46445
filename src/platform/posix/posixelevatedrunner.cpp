/*
 * Starts programs directly with posix_spawn in two ways: runAndWait polls the child until it exits
 * or a deadline passes, while start returns as soon as the child is spawned. Both build a list of
 * words first and then an argv of pointers into those strings, so the strings have to outlive the
 * spawn call. A child still running at the deadline, or begun by start, is left to a detached
 * thread that blocks in waitpid, so it does not linger as a zombie.
 */
#include "platform/posix/posixelevatedrunner.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace kavnir::platform {

namespace {

// Quotes group and are dropped: `-a "b c"` gives `-a` and `b c`. A quote without a partner takes
// the rest of the line into the current word.
std::vector<std::string> splitCommandLine(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone begins a word, so `""` yields an empty argument instead of vanishing.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Runs of blanks add no empty words; the exchange also leaves `word` empty for the
            // next one.
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::vector<std::string> markedEnvironment()
{
    std::vector<std::string> entries;
    const std::string prefix = std::string(elevatedStartMark) + "=";
    for (char **entry = environ; *entry; ++entry) {
        // An inherited mark is dropped so that the child finds just the one added below. The "="
        // in the prefix spares variables whose longer names merely begin the same way.
        if (std::string(*entry).rfind(prefix, 0) != 0)
            entries.emplace_back(*entry);
    }
    entries.push_back(prefix + "1");
    return entries;
}

// The pointers borrow from `texts`, which must stay alive and unchanged until the spawn; the
// closing null marks the end of the list for posix_spawn.
std::vector<char *> pointersTo(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ElevatedRun PosixElevatedRunner::runAndWait(const std::string &program,
                                            const std::string &parameters,
                                            const std::string &workingFolder,
                                            std::chrono::milliseconds wait)
{
    std::vector<std::string> words{program};
    std::istringstream split(parameters);
    // Quotes have no meaning here, unlike in start: `"a b"` becomes the two words `"a` and `b"`.
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Started hidden: the program gets no share of the launcher's console.
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {ElevatedRun::Outcome::notStarted, 0};

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A program ended by a signal has no exit code to report.
            if (!WIFEXITED(status))
                return {ElevatedRun::Outcome::unknown, 0};
            return {ElevatedRun::Outcome::exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
        }
        // An interrupted call is tried again; after any other error the exit status cannot be
        // learned.
        if (done < 0 && errno != EINTR)
            return {ElevatedRun::Outcome::unknown, 0};
        // Checked after waitpid, so even a wait of zero looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The program keeps running; someone still has to reap it when it ends.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return {ElevatedRun::Outcome::timedOut, 0};
}

ElevatedStart PosixElevatedRunner::start(const std::string &program, const std::string &parameters,
                                         const std::string &workingFolder)
{
    std::vector<std::string> words{program};
    for (std::string &word : splitCommandLine(parameters))
        words.push_back(std::move(word));
    std::vector<std::string> environment = markedEnvironment();
    std::vector<char *> argv = pointersTo(words);
    std::vector<char *> envp = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, and it is passed on to the caller.
    if (spawned != 0)
        return {false, spawned};
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return {true, pid};
}

} // namespace kavnir::platform
