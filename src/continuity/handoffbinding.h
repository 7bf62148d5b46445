#pragma once

#include "continuity/devicehandoff.h"
#include "continuity/handoffdialogstate.h"
#include "continuity/handoffhost.h"
#include "continuity/handoffresumetarget.h"
#include "seat/connectblockers.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kavnir {

class SeatSession;
class ShellPort;

// Taking over, right after a login, the seat session the member runs on another
// computer. Owns the hand-over flow, answers it from the seat session's member and the
// continuity state's owner, and shows its three modal dialogs in the main window. A
// completed take-over becomes this computer's parked seat and is resumed at once.
class HandoffBinding : public QObject, public HandoffHost, public HandoffResumeTarget
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool confirmOpen READ isConfirmOpen NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(bool codeOpen READ isCodeOpen NOTIFY changed)
    Q_PROPERTY(QString maskedPhone READ maskedPhone NOTIFY changed)
    Q_PROPERTY(QDateTime codeExpiresAt READ codeExpiresAt NOTIFY changed)
    Q_PROPERTY(bool releaseWaitOpen READ isReleaseWaitOpen NOTIFY changed)
    Q_PROPERTY(QString releaseWaitText READ releaseWaitText NOTIFY changed)

public:
    // `resumeParkedSession` resumes the seat a completed take-over left parked here.
    HandoffBinding(SeatSession &seat, Continuity &continuity, ShellPort &shell,
                   std::function<void()> resumeParkedSession, QObject *parent);
    ~HandoffBinding() override;

    bool isConfirmOpen() const { return m_dialogs.confirmOpen; }
    QString confirmText() const { return m_dialogs.confirmText; }
    bool isCodeOpen() const { return m_dialogs.codeOpen; }
    QString maskedPhone() const { return m_dialogs.maskedPhone; }
    QDateTime codeExpiresAt() const { return m_dialogs.codeExpiresAt; }
    bool isReleaseWaitOpen() const { return m_dialogs.releaseWaitOpen; }
    QString releaseWaitText() const { return m_dialogs.releaseWaitText; }

    DeviceHandoff &handoff() { return m_handoff; }

    // The routing step after login; true stops the routing there.
    QCoro::Task<bool> checkHandoffAfterLogin(QString memberId);
    // Run by the parked-session check: the record a completed take-over left behind.
    void cleanUpCompletedHandoff(const ParkedSessionTicket &ticket);
    // A record held or unreadable, a check running or an unsettled outcome holds new
    // seats back.
    void addConnectBlockers(ConnectBlockers &blockers) const;

    // The dialogs' buttons. Only "예, 안전하게 이어하기" answers yes; an empty code is the
    // cancel button.
    Q_INVOKABLE void answerConfirmation(bool yes);
    Q_INVOKABLE void answerCode(const QString &code);
    Q_INVOKABLE void cancelReleaseWait();

    // HandoffHost.
    bool isMounted() const override;
    bool isLoggedInAs(const QString &memberId) const override;
    QString loginPassword() const override;
    QString deviceId() const override;
    Continuity &continuity() override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    QCoro::Task<bool> confirmHandoff(QString text) override;
    QCoro::Task<std::optional<QString>> askHandoffOtp(QDateTime expiresAt,
                                                      QString maskedPhone) override;
    void openReleaseWait(const QString &statusText) override;
    void setReleaseWaitText(const QString &statusText) override;
    void closeReleaseWait() override;
    bool releaseWaitCancelled() const override;

    // HandoffResumeTarget.
    void saveHandedOverTicket(ServiceSession &session, const ParkedSessionTicket &ticket) override;
    void resumeHandedOverSeat(const ParkedSessionTicket &ticket,
                              const QString &statusText) override;

Q_SIGNALS:
    void changed();
    // A dialog was answered.
    void answered();

private:
    static QCoro::Task<bool> askConfirmation(QPointer<HandoffBinding> self, QString text);
    static QCoro::Task<std::optional<QString>> askCode(QPointer<HandoffBinding> self,
                                                       QDateTime expiresAt, QString maskedPhone);
    // One bounded pause of a dialog's wait; false once nobody can answer any more.
    static QCoro::Task<bool> awaitAnswerStep(QPointer<HandoffBinding> self, QString memberId);

    SeatSession &m_seat;
    Continuity &m_continuity;
    ShellPort &m_shell;
    std::function<void()> m_resumeParkedSession;
    HandoffDialogState m_dialogs;
    DeviceHandoff m_handoff;
};

} // namespace kavnir
