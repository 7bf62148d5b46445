#pragma once

#include "continuity/transferreleaseentry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace kavnir {

class TransferReleaseHost;

// This computer's side of a seat taken over by another computer: closes only the
// stream, acknowledges, and lets the session go only once the service confirmed. Every
// command id handled is remembered for the object's lifetime, so a command the socket
// delivers twice never stops the engine twice.
class TransferRelease : public QObject
{
    Q_OBJECT

public:
    explicit TransferRelease(TransferReleaseHost &host, QObject *parent = nullptr);

    // For every pushed `transfer_release`; its only answer is `handoff_release_ack`.
    QCoro::Task<> handleTransferRelease(std::shared_ptr<ServiceSession> session,
                                        TransferReleaseCommand command);

    QCoro::Task<TransferReleaseOutcome>
    releaseStreamForTransfer(std::shared_ptr<ServiceSession> session,
                             TransferReleaseCommand command);
    // Lets the session go to the other computer; a connector of this computer that
    // still runs is stopped first.
    QCoro::Task<> finishReleasedSession(std::shared_ptr<ServiceSession> session);
    void restoreAfterUnackedRelease(const std::shared_ptr<ServiceSession> &session,
                                    bool showNotice);

    bool hasEntry(const QString &commandId) const { return m_entries.contains(commandId); }
    // A release stops the stream or waits for its acknowledgement: the picture must not
    // be opened again meanwhile.
    bool isReleaseRunning() const { return m_releasesRunning > 0; }

private:
    // Counts one release step for as long as its coroutine frame lives.
    class RunningRelease
    {
    public:
        explicit RunningRelease(TransferRelease *release);
        ~RunningRelease();
        RunningRelease(const RunningRelease &) = delete;
        RunningRelease &operator=(const RunningRelease &) = delete;

    private:
        QPointer<TransferRelease> m_release;
    };

    QCoro::Task<> handleRepeat(std::shared_ptr<ServiceSession> session,
                               TransferReleaseCommand command);
    bool mayActOn(const ServiceSession &session, const TransferReleaseCommand &command) const;

    TransferReleaseHost &m_host;
    QHash<QString, TransferReleaseEntry> m_entries;
    int m_releasesRunning = 0;
};

} // namespace kavnir
