/*
 * Takes the process's figures from /proc/self, from the allocator and from a set of live QObjects
 * that two functions in Qt's hook table keep up to date. The set is shared by all threads and
 * guarded by one mutex; without it the object and timer figures stay at -1. Timers are looked up
 * through the calling thread's event dispatcher, so the counting and describing functions belong
 * on the UI thread.
 */
#include "processcounts.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QThread>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

#include <mutex>
#include <tuple>
#include <unordered_set>

// Qt's hook table for inspection tools (qhooks_p.h): the slots called for every QObject
// made and destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace kavnir::bench {

namespace {

// Indices into qtHookData, in the order of Qt's private header.
enum HookSlot : int
{
    hookDataSize = 1,
    qtVersion = 2,
    addQObject = 3,
    removeQObject = 4,
};

// Guards g_objects, since Qt calls the hooks on whichever thread makes or destroys the QObject.
std::mutex g_objectsMutex;
// Never freed: QObjects are still destroyed after main returns.
std::unordered_set<QObject *> *g_objects = nullptr;

// Qt calls this from QObject's own constructor, before the derived class is built, so only the
// address may be kept.
void objectAdded(QObject *object)
{
    const std::lock_guard lock(g_objectsMutex);
    g_objects->insert(object);
}

void objectRemoved(QObject *object)
{
    const std::lock_guard lock(g_objectsMutex);
    // Erasing an object made before the tally started does nothing.
    g_objects->erase(object);
}

// A "Name:   1234 kB" line of /proc/self/status.
qint64 statusKib(const QByteArray &status, const QByteArray &name)
{
    // The colon makes the whole name match: for "VmRSS:   1234 kB" the rest is trimmed to "1234
    // kB" and its first word gives 1234. A missing line gives -1.
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isPoolWorker(const QByteArray &name)
{
    // Linux keeps 15 characters of a thread's name, and "Thread (pooled)" is exactly that long.
    return name.startsWith("Thread (pooled)") || name.startsWith("ThreadPool");
}

int openDescriptors()
{
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    // The listing's own descriptor.
    return count - 1;
}

// Every thread, and those that are not pool workers.
std::pair<int, int> threadCounts()
{
    DIR *folder = opendir("/proc/self/task");
    if (!folder)
        return {-1, -1};
    int all = 0;
    int own = 0;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        ++all;
        // A thread that ends before its name is read gives an empty name and counts as one of the
        // process's own.
        const QByteArray name =
            readProcFile(
                QStringLiteral("/proc/self/task/%1/comm").arg(QString::fromLatin1(entry->d_name)))
                .trimmed();
        if (!isPoolWorker(name))
            ++own;
    }
    closedir(folder);
    return {all, own};
}

} // namespace

// The version check drops the patch number: 0x060502 shifted by 8 is 0x0605, so any patch release
// of the same minor version is accepted. Hooks already taken by another tool are left alone.
void startObjectTally()
{
    // Only a table laid out as this build of Qt lays it out.
    if (qtHookData[hookDataSize] <= quintptr(removeQObject) ||
        (qtHookData[qtVersion] >> 8) != (QT_VERSION >> 8) || qtHookData[addQObject] ||
        qtHookData[removeQObject]) {
        return;
    }
    // The set must exist before the hooks are installed, because they use it without a null check.
    g_objects = new std::unordered_set<QObject *>;
    qtHookData[addQObject] = reinterpret_cast<quintptr>(&objectAdded);
    qtHookData[removeQObject] = reinterpret_cast<quintptr>(&objectRemoved);
}

ProcessCounts countProcess()
{
    ProcessCounts counts;
    const QByteArray status = readProcFile(QStringLiteral("/proc/self/status"));
    counts.residentKib = statusKib(status, "VmRSS");
    counts.anonymousKib = statusKib(status, "RssAnon");
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that the allocator maps on their own are counted only in hblkhd, so both fields
    // are needed.
    counts.heapKib = qint64((heap.uordblks + heap.hblkhd) / 1024);
    counts.descriptors = openDescriptors();
    std::tie(counts.threads, counts.ownThreads) = threadCounts();
    if (!g_objects)
        return counts;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QThread *uiThread = QThread::currentThread();
    // While this is held, a QObject being destroyed on another thread waits in objectRemoved, so
    // the pointers stay usable. The mutex is not recursive: making or destroying a QObject in the
    // loop would deadlock.
    const std::lock_guard lock(g_objectsMutex);
    counts.objects = qint64(g_objects->size());
    counts.timers = 0;
    for (QObject *object : *g_objects) {
        if (dispatcher && object->thread() == uiThread)
            counts.timers += int(dispatcher->registeredTimers(object).size());
    }
    return counts;
}

QStringList describeDescriptors()
{
    QMap<QString, int> kinds;
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return {};
    const int listing = dirfd(folder);
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == listing)
            continue;
        char target[512];
        // readlinkat adds no terminating zero, so the text is built from the returned size.
        const ssize_t size = readlinkat(listing, entry->d_name, target, sizeof target - 1);
        if (size <= 0)
            continue;
        QString kind = QString::fromLocal8Bit(target, size);
        // "socket:[1234]" and "pipe:[1234]" name an object, not a kind.
        if (kind.startsWith(u"socket:[") || kind.startsWith(u"pipe:["))
            kind = kind.left(kind.indexOf(u':'));
        // The embedded browser's shared memory has a new name each time.
        if (kind.startsWith(u"/dev/shm/"))
            kind = u"/dev/shm"_qs;
        ++kinds[kind];
    }
    closedir(folder);
    QStringList lines;
    // QMap iterates in key order, so two listings can be compared line by line.
    for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind)
        lines.append(kind.key() + u'=' + QString::number(kind.value()));
    return lines;
}

QStringList describeTimers()
{
    QStringList lines;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!g_objects || !dispatcher)
        return lines;
    const std::lock_guard lock(g_objectsMutex);
    for (QObject *object : *g_objects) {
        if (object->thread() != QThread::currentThread())
            continue;
        for (const QAbstractEventDispatcher::TimerInfo &timer :
             dispatcher->registeredTimers(object)) {
            // A QTimer named "poll" at 250 ms gives "QTimer:poll:250ms"; the lines follow the
            // set's order, which is not sorted.
            lines.append(QStringLiteral("%1:%2:%3ms")
                             .arg(QString::fromLatin1(object->metaObject()->className()),
                                  object->objectName())
                             .arg(timer.interval));
        }
    }
    return lines;
}

} // namespace kavnir::bench
