/*
 * Queues ledger entries under a mutex and lets one thread take the whole queue at a time, group it
 * by target file and append it with the mutex released. Two running totals, entries queued and
 * entries handled, tell waiters when their share is done. Lines that fail stay with the writer
 * thread and are put in front of the next batch. Destruction stops the thread only after the queue
 * is empty.
 */
#include "ledger/ledgerfilewriter.h"

#include "ledger/ledgerline.h"

#include <QDir>
#include <QFile>

namespace kavnir {

namespace {

bool appendToFile(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    QFile file(QDir(folder).filePath(fileName));
    // The folder is created only when opening fails, so the usual append needs one open, and a
    // folder deleted meanwhile is made again. Without the Text flag the CR LF endings go out
    // unchanged.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
    }
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

// The thread starts inside the initializer list and uses the other members at once, so m_thread
// must stay the last member declared in the class.
LedgerFileWriter::LedgerFileWriter(std::function<void()> onFirstFailure, std::size_t heldBackLimit)
    : m_onFirstFailure(std::move(onFirstFailure))
    , m_heldBackLimit(heldBackLimit)
    , m_thread([this] { run(); })
{}

LedgerFileWriter::~LedgerFileWriter()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the writer's
        // test and its sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_one();
    m_thread.join();
}

void LedgerFileWriter::enqueue(const std::optional<QString> &folder, const SessionEvent &event)
{
    bool wasIdle = false;
    {
        std::lock_guard lock(m_mutex);
        // The writer only sleeps on an empty queue; waking it for every entry would cost
        // the UI thread a system call each time.
        wasIdle = m_queue.empty();
        m_queue.push_back(Item{folder, event});
        ++m_queued;
    }
    if (wasIdle)
        m_work.notify_one();
}

QFuture<void> LedgerFileWriter::pending()
{
    std::lock_guard lock(m_mutex);
    if (m_written >= m_queued)
        return QtFuture::makeReadyFuture();
    QPromise<void> promise;
    promise.start();
    QFuture<void> future = promise.future();
    // The waiter remembers the total at this moment: with 5 queued and 3 handled it finishes once
    // m_written reaches 5, and later entries do not delay it.
    m_waiters.emplace_back(m_queued, std::move(promise));
    return future;
}

bool LedgerFileWriter::waitUntilWritten(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    const qint64 target = m_queued;
    return m_progress.wait_for(lock, limit, [&] { return m_written >= target; });
}

void LedgerFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // An empty queue after the wait means that stopping was requested; entries still queued at
        // that point are written first.
        if (m_queue.empty())
            break;
        std::vector<Item> batch;
        batch.swap(m_queue);
        const auto count = qint64(batch.size());
        lock.unlock();
        writeWithHeldBack(std::move(batch));
        lock.lock();
        // Counts the batch as handled whether its lines were written, skipped or held back, so a
        // disk failure does not block waiters.
        m_written += count;
        settleWaiters(lock);
    }
    // Nothing is left to write; no waiter may be left hanging either.
    m_written = m_queued;
    settleWaiters(lock);
}

void LedgerFileWriter::settleWaiters(std::unique_lock<std::mutex> &)
{
    auto reached = [this](const auto &waiter) {
        return waiter.first <= m_written;
    };
    // Finished before being erased, since destroying an unfinished QPromise cancels its future.
    // The unused parameter shows that the caller must hold the mutex.
    for (auto &waiter : m_waiters) {
        if (reached(waiter))
            waiter.second.finish();
    }
    std::erase_if(m_waiters, reached);
    m_progress.notify_all();
}

void LedgerFileWriter::writeWithHeldBack(std::vector<Item> batch)
{
    // Older lines go in front to keep the order. They are retried only when a new batch arrives;
    // there is no timer.
    batch.insert(batch.begin(), std::make_move_iterator(m_heldBack.begin()),
                 std::make_move_iterator(m_heldBack.end()));
    m_heldBack.clear();
    std::vector<Item> unwritten = writeBatch(batch);
    if (unwritten.empty()) {
        m_outageTold = false;
        return;
    }
    m_heldBack.assign(std::make_move_iterator(unwritten.begin()),
                      std::make_move_iterator(unwritten.end()));
    // The newest lines tell the most about what went wrong.
    while (m_heldBack.size() > m_heldBackLimit)
        m_heldBack.pop_front();
    if (!m_outageTold && m_onFirstFailure) {
        m_outageTold = true;
        m_onFirstFailure();
    }
}

std::vector<LedgerFileWriter::Item> LedgerFileWriter::writeBatch(const std::vector<Item> &batch)
{
    // Consecutive entries for the same file go out in one open and one write; the
    // order of lines across files is still the order of the entries.
    std::optional<QString> defaultFolder;
    std::vector<Item> unwritten;
    QString folder;
    QString fileName;
    QByteArray bytes;
    std::vector<const Item *> chunk;
    const auto flushChunk = [&] {
        // One failed append returns every entry of its chunk, in order. The pointers stay valid
        // because the batch is not changed during the loop.
        if (!chunk.empty() && !appendToFile(folder, fileName, bytes)) {
            for (const Item *item : chunk)
                unwritten.push_back(*item);
        }
        chunk.clear();
        bytes.clear();
    };
    for (const Item &item : batch) {
        QString itemFolder;
        if (item.folder) {
            itemFolder = *item.folder;
        } else {
            if (!defaultFolder)
                defaultFolder = defaultLedgerFolder();
            itemFolder = *defaultFolder;
        }
        if (itemFolder.isEmpty())
            continue;
        const QString itemFile = ledgerFileName(item.event.time.date());
        // Entries from 23:59 and 00:01 have different file names, so the first is flushed before
        // the second is collected.
        if (itemFolder != folder || itemFile != fileName) {
            flushChunk();
            folder = itemFolder;
            fileName = itemFile;
        }
        bytes += formatLedgerLine(item.event).toUtf8();
        bytes += "\r\n";
        chunk.push_back(&item);
    }
    flushChunk();
    return unwritten;
}

} // namespace kavnir
