#pragma once

#include "platform/platformservices.h"

#include <QThread>

#include <chrono>

namespace kavnir {

enum class WindowsTimeSyncResult;

// Runs the blocking time sync away from the UI thread; its end says the result is ready.
class TimeSyncWorker : public QThread
{
    Q_OBJECT

public:
    TimeSyncWorker(platform::Services services, std::chrono::milliseconds wait);

    // Valid once the thread has finished.
    WindowsTimeSyncResult result() const;

protected:
    void run() override;

private:
    platform::Services m_services;
    std::chrono::milliseconds m_wait;
    WindowsTimeSyncResult m_result;
};

} // namespace kavnir
