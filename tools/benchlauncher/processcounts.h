#pragma once

#include <QStringList>
#include <QtGlobal>

namespace kavnir::bench {

// What the benchmark counts in the running launcher to see it grow or leak.
struct ProcessCounts
{
    qint64 residentKib = 0;
    // The part that is the process's own memory (heap, stacks), not pages of its
    // libraries, which the system may drop and bring back at any time.
    qint64 anonymousKib = 0;
    // Bytes the allocator has handed out and not had back, which the resident size only
    // shows once whole pages stay in use.
    qint64 heapKib = 0;
    int descriptors = 0;
    int threads = 0;
    // Threads that are not workers of a pool (Qt's "Thread (pooled)", the embedded
    // browser's "ThreadPool…"), which come and go with the work at hand.
    int ownThreads = 0;
    // Timers registered on the UI thread, where every timer of the launcher runs.
    int timers = -1;
    // Live QObjects of every thread; -1 when the tally could not be started.
    qint64 objects = -1;
};

// Starts tallying the QObjects made from now on; call it first in main, before any
// QObject exists.
void startObjectTally();

// Counts now; call it on the UI thread.
ProcessCounts countProcess();

// Who holds the UI thread's timers: class, object name and interval, one a line.
QStringList describeTimers();

// The open descriptors by kind (socket, pipe, eventfd, a file's path, ...) with their
// counts, one kind a line.
QStringList describeDescriptors();

} // namespace kavnir::bench
