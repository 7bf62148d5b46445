#pragma once

#include "account/versioninfo.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

// The version check that the start-up update and every login share: while one fetch
// runs, each caller gets its result; once it has completed, the next call fetches again.
// Copies share the same check; the controller keeps one.
class PublishedVersionCheck
{
public:
    using Fetch = std::function<QCoro::Task<std::optional<VersionInfo>>()>;

    // `fetch` defaults to `fetchVersionInfo` on the service host.
    explicit PublishedVersionCheck(Fetch fetch = {});

    QCoro::Task<std::optional<VersionInfo>> checkPublishedVersion() const;
    bool isInFlight() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kavnir
