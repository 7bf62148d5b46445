#pragma once

#include "account/logincollaborators.h"
#include "continuity/exitintentresender.h"
#include "continuity/recoverystore.h"
#include "seat/connectblockers.h"
#include "seat/endrequestretry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kavnir {

class Continuity;
class ExitQuestionPort;
class SeatSession;
class ShellPort;

// The ends the member asks for and their consequences for the whole launcher: the
// retry question after an unconfirmed end, program exit 1 with its intent that is
// re-sent until confirmed (also after a restart), the server-ended notice's two
// buttons, and the exit of the process once the ledger's writes are on disk.
class SessionEndBinding : public QObject, public LogoutSessionEnd
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool retryQuestionOpen READ isRetryQuestionOpen NOTIFY changed)

public:
    // What the ends work with. `cleanUpParkedBeforeConnect` settles a kept seat's ticket
    // before the server-ended notice asks for a new seat; `forgetWaitQueue` empties the
    // wait queue's view at logout.
    struct Ports
    {
        SeatSession &seat;
        Continuity &continuity;
        ShellPort &shell;
        ExitQuestionPort &questions;
        std::function<void()> cleanUpParkedBeforeConnect;
        std::function<void()> forgetWaitQueue;
    };

    SessionEndBinding(Ports ports, QObject *parent);
    ~SessionEndBinding() override;

    // The exit confirmation is asking whether to send the unconfirmed end again.
    bool isRetryQuestionOpen() const { return m_retryQuestionOpen; }
    // An end the member asked for is on its way.
    bool isEndRunning() const { return m_endInProgress; }

    ExitIntentResender &exitIntents() { return m_resender; }
    // How an end the member asked for asks again after an unconfirmed attempt.
    EndRetryPort endRetryPort() { return retryPort(); }
    // What the program-exit intent keeps from a new seat.
    ConnectBlockers connectBlockers() const;

    // The controller's start: the end of a stored program-exit record goes out again.
    void resendStoredExitIntentOnStart();

    // The member's end of the live session with the retry question; true when
    // confirmed.
    QCoro::Task<bool> endWithRetry(QString label, QString detail, QString endKind, int exitCode = 0,
                                   bool exitIntent = false);

    // Program exit of the first kind: asks the member (unless told to skip the
    // question), ends the session as a program-exit intent that is re-sent until the
    // service confirms it (also after a crash), and closes the launcher once the end is
    // confirmed and no parked ticket of it is left.
    Q_INVOKABLE void exitProgramFully(const QString &reason, const QString &endKind, int legacyCode,
                                      bool skipConfirmation = false);
    // The same, for a caller that holds the busy lock while it runs.
    QCoro::Task<> exitProgram(QString reason, QString endKind, int legacyCode,
                              bool skipConfirmation = false);
    // The connected screen's program exit 1.
    Q_INVOKABLE void exitConnectedProgram();
    // The seat-reassignment panel's program exit.
    Q_INVOKABLE void exitFromReassignment();

    // The server-ended notice: a new seat, or program exit.
    Q_INVOKABLE void reconnectAfterServerEnd();
    Q_INVOKABLE void exitAfterServerEnd();

    // Hides the window, waits a bounded time for the ledger's file writes and ends the
    // process with code 0.
    void hideFlushAndExit();
    // Tests end something else than the process.
    void setProcessExit(std::function<void(int)> exit) { m_processExit = std::move(exit); }

    // LogoutSessionEnd.
    std::shared_ptr<ServiceSession> liveSession() const override;
    QCoro::Task<bool> endForLogout(std::shared_ptr<ServiceSession> session, QString label,
                                   QString reason, QString endKind) override;
    void reportLogoutFailure(const QString &title, const QString &text) override;
    void rememberEndedSession(const std::optional<QString> &sessionKey) override;
    bool cleanUpParkedTicketAfterEnd(const std::optional<QString> &sessionKey) override;
    void forgetSessionViews() override;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> exitProgramFlow(QPointer<SessionEndBinding> self, QString reason,
                                         QString endKind, int legacyCode, bool skipConfirmation);
    static QCoro::Task<bool> confirmExit(QPointer<SessionEndBinding> self, bool skipConfirmation);
    static QCoro::Task<> endAndExit(QPointer<SessionEndBinding> self, QString reason,
                                    QString endKind, int legacyCode);
    void reportEndFailure(const QString &title, const QString &message);
    static QCoro::Task<bool> askRetry(QPointer<SessionEndBinding> self, EndRetryQuestion question);
    static QCoro::Task<> flushAndExit(QPointer<SessionEndBinding> self);
    EndRetryPort retryPort();
    RecoveryStore &store();

    SeatSession &m_seat;
    Continuity &m_continuity;
    ShellPort &m_shell;
    ExitQuestionPort &m_questions;
    std::function<void()> m_cleanUpParkedBeforeConnect;
    std::function<void()> m_forgetWaitQueue;
    std::optional<RecoveryStore> m_store;
    ExitIntentResender m_resender;
    std::function<void(int)> m_processExit;
    bool m_retryQuestionOpen = false;
    bool m_endInProgress = false;
    bool m_exitConfirmationRunning = false;
};

} // namespace kavnir
