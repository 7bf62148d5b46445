#pragma once

#include "continuity/exitintentstate.h"
#include "continuity/recoverystore.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace kavnir {

// Keeps every program-exit intent of this run alive until the service confirms it:
// one resend loop per marked session, each with its own timer and generation, so
// that marking or restarting one session never cancels another's loop or touches
// another's record. Owns the intent state that the connect guard reads. Destroying
// it (or stopAll) ends every loop; the records stay on disk for the next start.
class ExitIntentResender : public QObject
{
    Q_OBJECT

public:
    // Opens the recovery store on first use; may throw when there is no store folder.
    using StoreOpener = std::function<RecoveryStore &()>;

    // `refresh` redraws the screens after the intent state changed.
    ExitIntentResender(StoreOpener openStore, std::function<void()> refresh,
                       QObject *parent = nullptr);
    ~ExitIntentResender() override;

    const ExitIntentState &state() const { return m_state; }
    bool blocksNewSeats() const { return m_state.blocksNewSeats(); }

    // Marks the session for program exit 1 and stores its record; an end of the session
    // that already went out is stored as it went. A failed store is written to the ledger
    // and the intent goes on in memory. Throws InvalidArgumentError only for a kind that
    // cannot be a program exit 1 on a session with no end sent yet.
    void saveExitIntentRecord(const std::shared_ptr<ServiceSession> &session, const QString &detail,
                              const QString &kind, int exitCode = 0);

    // Starts, or restarts, the resend loop of this session; other sessions' loops run
    // on. The first resend comes one delay after the start, not at once.
    void startExitIntentRetryLoop(std::shared_ptr<ServiceSession> session);

    // After a confirmed end: deletes the session's record and ends its loop. A record
    // of another intent stays on disk and keeps new seats blocked. Throws when the
    // session's record cannot be read or deleted; its loop then goes on.
    void clearExitIntentRecord(const std::shared_ptr<ServiceSession> &session);

    bool isResending(const ServiceSession &session) const;

    // The start-up check found a record, or could not settle one.
    void noteStoredRecord();
    void finishStartCheck();

    // Ends every loop (the shell is going away); records and flags stay as they are.
    void stopAll();

private:
    // A timer may be replaced from inside its own timeout; it goes once control is
    // back in the event loop, stopped so that it never fires again.
    struct TimerDisposal
    {
        void operator()(QTimer *timer) const
        {
            timer->stop();
            timer->deleteLater();
        }
    };

    struct Loop
    {
        std::shared_ptr<ServiceSession> session;
        quint64 generation = 0;
        QDateTime intentTime;
        QString eventKey;
        std::unique_ptr<QTimer, TimerDisposal> timer;
    };

    static QCoro::Task<> resendStep(QPointer<ExitIntentResender> self,
                                    std::shared_ptr<ServiceSession> session, quint64 generation);

    Loop *currentLoop(const ServiceSession *session, quint64 generation);
    void schedule(const ServiceSession *session, quint64 generation);
    void logOverdueOnce(const Loop &loop);

    StoreOpener m_openStore;
    std::function<void()> m_refresh;
    ExitIntentState m_state;
    quint64 m_lastGeneration = 0;
    std::map<const ServiceSession *, Loop> m_loops;
};

} // namespace kavnir
