#pragma once

#include "seat/connectblockers.h"
#include "seat/seatcollaborators.h"
#include "seat/waitqueue.h"
#include "seat/waitqueueport.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace kavnir {

class Continuity;
class SeatSession;
class ShellPort;

// Owns the member's wait queue beside the seat session: gives the queue the shell it
// needs, lets a seat refusal for want of a seat lead into the queue, and turns the
// panel's connect now into a claim run of the connect flow.
class WaitQueueBinding : public QObject, public WaitQueuePort, public WaitQueueEntrance
{
    Q_OBJECT

public:
    WaitQueueBinding(SeatSession &seat, Continuity &continuity, ShellPort &shell, QObject *parent);
    ~WaitQueueBinding() override;

    WaitQueue *queue() { return &m_queue; }

    // What the queue and its claim record hold against a new seat request.
    void addConnectBlockers(ConnectBlockers &blockers) const;

    // After a login: a claim left by a crash or a lost answer is taken up; true when it
    // took over the routing.
    QCoro::Task<bool> recoverClaimAfterLogin();
    QCoro::Task<> probeAfterLogin();

    // WaitQueuePort.
    bool isMounted() const override;
    bool isExiting() const override;
    std::optional<QueueCredentials> credentials() const override;
    bool hasLiveSession() const override;
    bool hasParkedTicket() const override;
    const RecoveryStore &recoveryStore() override;
    void showLobby() override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    void rebuild() override;
    void beginProgramExit() override;
    void destroyMainWindow() override;

    // WaitQueueEntrance.
    std::optional<QString> enterWaitQueue(const QJsonObject &queueReply) override;
    bool clearClaimRecordOf(const ServiceSession &session) override;

private:
    void claimCurrentEntry();

    SeatSession &m_seat;
    Continuity &m_continuity;
    ShellPort &m_shell;
    WaitQueue m_queue;
};

} // namespace kavnir
