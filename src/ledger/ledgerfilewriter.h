#pragma once

#include "ledger/sessionevent.h"

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kavnir {

// Appends ledger lines to the daily files on a thread of its own, one append after
// another in the order they were queued, so the UI thread never waits for the disk.
// A file error never fails the caller: lines that could not be written are held back (the
// newest ones, up to a limit) and go out first, in order, with the next append that
// succeeds. The first failure of an outage is told once through `onFirstFailure`, on the
// writer's own thread.
class LedgerFileWriter
{
public:
    static constexpr std::size_t defaultHeldBackLimit = 1000;

    explicit LedgerFileWriter(std::function<void()> onFirstFailure = {},
                              std::size_t heldBackLimit = defaultHeldBackLimit);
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
    // Writes the held-back lines, then the batch; keeps what could not be written.
    void writeWithHeldBack(std::vector<Item> batch);
    static std::vector<Item> writeBatch(const std::vector<Item> &batch);
    void settleWaiters(std::unique_lock<std::mutex> &lock);

    // Touched by the writer thread only.
    std::deque<Item> m_heldBack;
    bool m_outageTold = false;
    const std::function<void()> m_onFirstFailure;
    const std::size_t m_heldBackLimit;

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
