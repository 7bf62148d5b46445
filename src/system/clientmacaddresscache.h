#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavnir {

// One run's MAC address. The first get() enumerates the adapters; every later get() hands
// back that same result, an empty one included. The enumeration does not suspend, so a
// caller arriving while another is in get() cannot start a second one.
class ClientMacAddressCache
{
public:
    QCoro::Task<QString> get();

private:
    std::optional<QString> m_address;
};

} // namespace kavnir
