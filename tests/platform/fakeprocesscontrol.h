/*
 * Scripted process control and signature checking for tests. A test names the running images, the
 * programs that fail to start and the signer of each file, and the fakes answer from those tables
 * while logging what was asked. Kills change the running set, so a later listing shows their
 * effect.
 */
#pragma once

#include "platform/codesignature.h"
#include "platform/processcontrol.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kavnir::test {

// Running images that survive a set number of kills each, a process list that can fail,
// and a record of every kill and start.
class FakeProcessControl : public platform::ProcessControl
{
public:
    std::optional<std::vector<std::string>>
    runningImages(const std::vector<std::string> &imageNames) override
    {
        // Counted ahead of the failure check, so failed listings are included.
        ++listings;
        if (listingFails)
            return std::nullopt;
        std::vector<std::string> found;
        for (const std::string &name : imageNames) {
            // Walking the request rather than the set keeps the caller's order in the result.
            if (running.count(name))
                found.push_back(name);
        }
        return found;
    }

    void killImage(const std::string &imageName) override
    {
        // Logged even when the image is not running.
        kills.push_back(imageName);
        if (!running.count(imageName))
            return;
        // The old count is compared before it drops. With 2, the first two kills see 2 and 1 and
        // the third sees 0 and ends the image. A name without an entry starts at 0 and ends at its
        // first kill.
        if (killsSurvived[imageName]-- <= 0)
            running.erase(imageName);
    }

    bool start(const std::string &program, const std::vector<std::string> &arguments) override
    {
        starts.push_back({program, arguments});
        return std::find(failingPrograms.begin(), failingPrograms.end(), program) ==
               failingPrograms.end();
    }

    struct Start
    {
        std::string program;
        std::vector<std::string> arguments;
    };

    std::set<std::string> running;
    // How many kills an image outlives before it ends.
    std::map<std::string, int> killsSurvived;
    bool listingFails = false;
    std::vector<std::string> failingPrograms;
    int listings = 0;
    std::vector<std::string> kills;
    std::vector<Start> starts;
};

// Trusts the files it was told are signed by the publisher it was told.
class FakeCodeSignature : public platform::CodeSignatureVerifier
{
public:
    class Program : public platform::VerifiedProgram
    {
    public:
        explicit Program(std::string path)
            : m_path(std::move(path))
        {}
        // The prefix lets a test tell a start through the verified program from one that used the
        // plain path.
        std::string startPath() const override { return "verified:" + m_path; }

    private:
        std::string m_path;
    };

    platform::SignatureCheck openVerified(const std::string &path,
                                          const platform::PublisherPin &publisher) override
    {
        checked.push_back(path);
        const auto signer = signedBy.find(path);
        if (signer == signedBy.end())
            return {platform::SignatureVerdict::untrusted, nullptr};
        // Compares the name alone; the pin's key hash plays no part in this fake.
        if (signer->second != publisher.name)
            return {platform::SignatureVerdict::wrongPublisher, nullptr};
        return {platform::SignatureVerdict::trusted, std::make_unique<Program>(path)};
    }

    std::map<std::string, std::string> signedBy;
    std::vector<std::string> checked;
};

} // namespace kavnir::test
