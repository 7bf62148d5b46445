// Stands in for the launcher's installer: it installs nothing, but writes one line to the
// file its /LOG= option names, so a test can see that it ran, through the elevated start,
// with the silent options:
//   ran elevated=yes silent=yes args=/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /LOG=...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool hasArgument(int argc, char *argv[], const char *wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string log;
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "/LOG=", 5) == 0)
            log = argv[i] + 5;
        if (i > 1)
            arguments += ' ';
        arguments += argv[i];
    }
    if (log.empty())
        return 2;
    const char *mark = std::getenv("KAVNIR_ELEVATED_START");
    const bool elevated = mark && std::strcmp(mark, "1") == 0;
    const bool silent = hasArgument(argc, argv, "/VERYSILENT") &&
                        hasArgument(argc, argv, "/SUPPRESSMSGBOXES") &&
                        hasArgument(argc, argv, "/NORESTART") && hasArgument(argc, argv, "/SP-");
    FILE *out = std::fopen(log.c_str(), "a");
    if (!out)
        return 3;
    std::fprintf(out, "ran elevated=%s silent=%s args=%s\n", elevated ? "yes" : "no",
                 silent ? "yes" : "no", arguments.c_str());
    std::fclose(out);
    return 0;
}
