/*
 * Test doubles for file system, elevated start, shell, network adapter and data protection
 * services. A test fills the public answer fields, hands the object to the code under test, then
 * reads the counters and recorded arguments. Nothing here touches the real system.
 */
#pragma once

#include "platform/platformservices.h"

#include <functional>
#include <vector>

namespace kavnir::test {

// Fakes of the operating-system services that answer what a test sets and record what
// they were asked.
class FakeFileSystem : public platform::FileSystem
{
public:
    platform::ReplaceOutcome replaceFileAtomically(const std::string &,
                                                   const std::string &) override
    {
        return replaceOutcome;
    }
    bool folderExists(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    std::optional<std::string> desktopFolder() override { return desktop; }
    std::optional<std::string> systemDirectory() override { return systemFolder; }

    // Replacing fails unless a test chooses another outcome.
    platform::ReplaceOutcome replaceOutcome = platform::ReplaceOutcome::refused;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::optional<std::string> desktop;
    std::optional<std::string> systemFolder;
};

class FakeElevatedRunner : public platform::ElevatedRunner
{
public:
    platform::ElevatedRun runAndWait(const std::string &program, const std::string &parameters,
                                     const std::string &workingFolder,
                                     std::chrono::milliseconds wait) override;
    platform::ElevatedStart start(const std::string &program, const std::string &parameters,
                                  const std::string &workingFolder) override;

    // runAndWait() returns this and counts in calls, while start() returns startAnswer and counts
    // in starts. Both overwrite program, parameters and workingFolder; wait is written by
    // runAndWait() alone.
    platform::ElevatedRun answer;
    platform::ElevatedStart startAnswer;
    int starts = 0;
    int calls = 0;
    std::string program;
    std::string parameters;
    std::string workingFolder;
    std::chrono::milliseconds wait{0};
};

class FakeShellOpener : public platform::ShellOpener
{
public:
    bool openExternally(const std::string &address) override
    {
        // Recorded before the answer is given, so an address whose opening fails is listed as
        // well.
        opened.push_back(address);
        return opens;
    }
    bool openWithFileBrowser(const std::string &address) override
    {
        browsed.push_back(address);
        return browses;
    }

    bool opens = true;
    bool browses = true;
    std::vector<std::string> opened;
    std::vector<std::string> browsed;
};

class FakeNetworkAdapters : public platform::NetworkAdapters
{
public:
    std::optional<std::vector<platform::NetworkAdapter>> list() override
    {
        ++calls;
        return adapters;
    }

    // Holds no list until a test sets one, which callers can tell apart from a list with zero
    // adapters.
    std::optional<std::vector<platform::NetworkAdapter>> adapters;
    int calls = 0;
};

class FakeDataProtector : public platform::DataProtector
{
public:
    platform::ProtectionResult protect(const platform::Bytes &plain) override;
    platform::ProtectionResult unprotect(const platform::Bytes &protectedBytes) override;
    bool hasProtectedShape(const platform::Bytes &bytes) const override;

    // Any value but none makes protect() and unprotect() return empty bytes with this error.
    platform::ProtectionError failure = platform::ProtectionError::none;
    // Counts protect() and unprotect() together, so one round trip adds 2.
    int calls = 0;
};

} // namespace kavnir::test
