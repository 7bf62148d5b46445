#pragma once

#include "ledger/sessionevent.h"

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kavnir {

// Appends ledger lines to the daily files on a thread of its own, one append after
// another in the order they were queued, so the UI thread never waits for the disk.
// Every file error is swallowed: a ledger write must never fail its caller.
class LedgerFileWriter
{
public:
    LedgerFileWriter();
    // Finishes every queued append before it returns.
    ~LedgerFileWriter();
    LedgerFileWriter(const LedgerFileWriter &) = delete;
    LedgerFileWriter &operator=(const LedgerFileWriter &) = delete;

    // folder empty: skip the file; folder unset: the default folder at write time.
    void enqueue(const std::optional<QString> &folder, const SessionEvent &event);

    // Completes once every append queued so far has reached its file.
    QFuture<void> pending();

    // For an exit that cannot await: blocks until everything queued so far is written
    // or the limit passes; true when it was all written.
    bool waitUntilWritten(std::chrono::milliseconds limit);

private:
    struct Item
    {
        std::optional<QString> folder;
        SessionEvent event;
    };

    void run();
    static void writeBatch(const std::vector<Item> &batch);
    void settleWaiters(std::unique_lock<std::mutex> &lock);

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_progress;
    std::vector<Item> m_queue;
    qint64 m_queued = 0;
    qint64 m_written = 0;
    bool m_stopping = false;
    std::vector<std::pair<qint64, QPromise<void>>> m_waiters;
    std::thread m_thread;
};

} // namespace kavnir
