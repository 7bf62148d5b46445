#pragma once

#include "ledger/sessionevent.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kavnir {

class LedgerFileWriter;

// The launcher's time-stamped record of the member's session: the newest 500 entries in
// memory for the LOG page and the controller's mirror, every entry appended to the
// daily file. One per process (instance()); tests make their own.
class SessionEventLedger : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)

public:
    static constexpr int maximumEntries = 500;

    // No default constructor: QML must take instance() through create(), not make its own.
    explicit SessionEventLedger(QObject *parent);
    ~SessionEventLedger() override;

    // Created on first use and never discarded, so late exit entries still have a home.
    static SessionEventLedger *instance();
    static SessionEventLedger *create(QQmlEngine *, QJSEngine *);

    SessionEvent append(const QString &category, const QString &title, const QString &detail,
                        std::optional<int> code, SessionEventLevel level,
                        const std::optional<QString> &rawDetail);

    QList<SessionEvent> entries() const { return m_entries; }
    int entryCount() const { return int(m_entries.size()); }

    // Completes once every daily-file append made so far has reached its file.
    QFuture<void> pendingWrites() const;
    bool flushWritesBlocking(std::chrono::milliseconds limit) const;

    // Where the daily files go; unset means the local application data folder and an
    // empty text means nowhere.
    void setLogFolder(const std::optional<QString> &folder) { m_logFolder = folder; }
    // The probed staff flag by default; replaceable so raw details can be exercised.
    void setStaffFlagSource(std::function<bool()> source) { m_staffFlag = std::move(source); }

Q_SIGNALS:
    void changed();

private:
    void reportUnwritableLogFile();

    QList<SessionEvent> m_entries;
    qint64 m_nextSequence = 1;
    std::optional<QString> m_logFolder;
    std::function<bool()> m_staffFlag;
    std::unique_ptr<LedgerFileWriter> m_writer;
};

// A read-only copy of the process-wide ledger's entries, oldest first.
QList<SessionEvent> ledgerEntries();

// The redacted export of the newest entries that failure reports carry.
QString exportSessionLog();
QString exportLedgerEntries(const QList<SessionEvent> &entries);

// Every path that ends the process or destroys the window awaits these first, so the
// exit entries reach the file: the pending chain itself, the same with a deadline
// (true when everything was written in time), and a blocking wait for a last-resort
// exit that cannot return to the event loop.
QFuture<void> pendingLedgerWrites();
QCoro::Task<bool> waitForLedgerWrites(std::chrono::milliseconds limit);
bool flushLedgerWritesBlocking(std::chrono::milliseconds limit);

} // namespace kavnir
