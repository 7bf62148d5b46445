/*
 * Supplies the bodies behind the fakes: what a call receives is copied into public fields, and
 * what it returns was put in other public fields beforehand. The data protector does real work,
 * turning bytes around so that a round trip can be checked without a key.
 */
#include "fakeplatform.h"

#include <algorithm>

namespace kavnir::test {

bool FakeFileSystem::folderExists(const std::string &path)
{
    return std::find(folders.begin(), folders.end(), path) != folders.end();
}

bool FakeFileSystem::fileExists(const std::string &path)
{
    return std::find(files.begin(), files.end(), path) != files.end();
}

platform::ElevatedRun FakeElevatedRunner::runAndWait(const std::string &programPath,
                                                     const std::string &programParameters,
                                                     const std::string &folder,
                                                     std::chrono::milliseconds waitFor)
{
    ++calls;
    // Shared with start(), so these fields hold the latest call of either kind.
    program = programPath;
    parameters = programParameters;
    workingFolder = folder;
    wait = waitFor;
    return answer;
}

platform::ElevatedStart FakeElevatedRunner::start(const std::string &programPath,
                                                  const std::string &programParameters,
                                                  const std::string &folder)
{
    ++starts;
    program = programPath;
    parameters = programParameters;
    workingFolder = folder;
    return startAnswer;
}

platform::ProtectionResult FakeDataProtector::protect(const platform::Bytes &plain)
{
    ++calls;
    // Tested after the call is counted, so failed calls show up in the counter too.
    if (failure != platform::ProtectionError::none)
        return {{}, failure};
    platform::Bytes wrapped = plain;
    // Reversing is its own inverse: "ab" becomes "ba", and a second pass gives "ab" back.
    std::reverse(wrapped.begin(), wrapped.end());
    return {wrapped, platform::ProtectionError::none};
}

platform::ProtectionResult FakeDataProtector::unprotect(const platform::Bytes &protectedBytes)
{
    return protect(protectedBytes);
}

bool FakeDataProtector::hasProtectedShape(const platform::Bytes &) const
{
    return false;
}

} // namespace kavnir::test
