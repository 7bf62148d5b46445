/*
 * Keeps the session's entries in memory and passes each one to the daily-file writer. append() is
 * the one way in: it numbers, stamps, trims and masks an entry, makes room, stores it, queues it
 * for the file and then emits changed(). m_entries has no lock, so append() belongs on the
 * ledger's own thread; the writer's failure callback gets there through a queued call. The free
 * functions at the end export entries and wait for the pending writes of the instance() ledger.
 */
#include "ledger/sessioneventledger.h"

#include "common/clock.h"
#include "common/signalwait.h"
#include "ledger/ledgerfilewriter.h"
#include "ledger/ledgerline.h"
#include "ledger/sensitivetextmasking.h"
#include "system/stafflevel.h"

#include <QFutureWatcher>
#include <QJSEngine>

namespace kavnir {

namespace {

constexpr qsizetype exportEntryLimit = 60;
constexpr qsizetype exportCharacterLimit = 9000;

} // namespace

SessionEventLedger::SessionEventLedger(QObject *parent)
    : QObject(parent)
    , m_staffFlag(&staffFlag)
    , m_writer(std::make_unique<LedgerFileWriter>([this] { reportUnwritableLogFile(); }))
{}

// Called on the writer's thread; the entry is made on the ledger's own.
void SessionEventLedger::reportUnwritableLogFile()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            append(
                u"SYSTEM"_qs, u"세션 로그 파일 기록 지연"_qs,
                u"로그 폴더에 쓸 수 없어 기록을 보관하고 있습니다. 다시 쓸 수 있게 되면 순서대로 기록합니다."_qs,
                std::nullopt, SessionEventLevel::warning, std::nullopt);
        },
        Qt::QueuedConnection);
}

// Defined here because the header only declares LedgerFileWriter, and the unique_ptr needs the
// complete type to delete it.
SessionEventLedger::~SessionEventLedger() = default;

SessionEventLedger *SessionEventLedger::instance()
{
    // The thread that makes the first call becomes the ledger's thread, the one the queued warning
    // is delivered to.
    static SessionEventLedger *const ledger = new SessionEventLedger(nullptr);
    return ledger;
}

SessionEventLedger *SessionEventLedger::create(QQmlEngine *, QJSEngine *)
{
    SessionEventLedger *ledger = instance();
    // Keeps the QML engine from deleting the process-wide object when the engine goes away.
    QJSEngine::setObjectOwnership(ledger, QJSEngine::CppOwnership);
    return ledger;
}

SessionEvent SessionEventLedger::append(const QString &category, const QString &title,
                                        const QString &detail, std::optional<int> code,
                                        SessionEventLevel level,
                                        const std::optional<QString> &rawDetail)
{
    SessionEvent event;
    event.sequence = m_nextSequence++;
    event.time = wallClockNow();
    const QString trimmedCategory = category.trimmed();
    event.category = maskSensitiveText(trimmedCategory.isEmpty() ? u"SYSTEM"_qs : trimmedCategory);
    event.title = maskSensitiveText(title.trimmed());
    // An empty staff source counts as not staff; calling an empty std::function would throw.
    const bool staff = m_staffFlag && m_staffFlag();
    QString chosenDetail = detail.trimmed();
    if (staff && rawDetail) {
        const QString trimmedRaw = rawDetail->trimmed();
        if (!trimmedRaw.isEmpty())
            chosenDetail = trimmedRaw;
    }
    // Staff entries keep their IP addresses, but engine and host names are masked for staff too.
    event.detail = maskLedgerText(chosenDetail, !staff);
    event.code = code;
    event.level = level;

    // Makes room before appending: with 500 entries held, 500 - 500 + 1 = 1 goes, and the append
    // brings the list back to 500.
    if (m_entries.size() >= maximumEntries)
        m_entries.remove(0, m_entries.size() - maximumEntries + 1);
    m_entries.append(event);
    // Queued before listeners run, so an entry a listener writes cannot overtake this
    // one on its way to the file.
    m_writer->enqueue(m_logFolder, event);
    Q_EMIT changed();
    return event;
}

QFuture<void> SessionEventLedger::pendingWrites() const
{
    return m_writer->pending();
}

bool SessionEventLedger::flushWritesBlocking(std::chrono::milliseconds limit) const
{
    return m_writer->waitUntilWritten(limit);
}

QList<SessionEvent> ledgerEntries()
{
    return SessionEventLedger::instance()->entries();
}

QString exportSessionLog()
{
    return exportLedgerEntries(SessionEventLedger::instance()->entries());
}

QString exportLedgerEntries(const QList<SessionEvent> &entries)
{
    if (entries.isEmpty())
        return {};
    QStringList lines;
    // With 200 entries the export starts at index 140; with 60 or fewer it starts at 0.
    const qsizetype first = qMax<qsizetype>(0, entries.size() - exportEntryLimit);
    for (qsizetype index = first; index < entries.size(); ++index) {
        QString line = redactExportLine(formatLedgerLine(entries.at(index)));
        if (!line.isEmpty())
            lines.append(std::move(line));
    }
    QString text = lines.join(u"\r\n"_qs);
    if (text.size() > exportCharacterLimit) {
        const QString marker = u"[앞부분 생략]\r\n"_qs;
        // The newest text is kept. The marker is 10 characters long, so 8990 characters of the log
        // follow it and the total stays at 9000; the first kept line may be cut in the middle.
        text = marker + text.right(exportCharacterLimit - marker.size());
    }
    return text;
}

QFuture<void> pendingLedgerWrites()
{
    return SessionEventLedger::instance()->pendingWrites();
}

QCoro::Task<bool> waitForLedgerWrites(std::chrono::milliseconds limit)
{
    QFutureWatcher<void> watcher;
    watcher.setFuture(pendingLedgerWrites());
    if (watcher.isFinished())
        co_return true;
    co_await waitForAnySignal(&watcher, limit, &QFutureWatcher<void>::finished);
    // Asks the future itself instead of which signal ended the wait, so a write that finishes
    // right at the deadline still counts.
    co_return watcher.isFinished();
}

bool flushLedgerWritesBlocking(std::chrono::milliseconds limit)
{
    return SessionEventLedger::instance()->flushWritesBlocking(limit);
}

} // namespace kavnir
