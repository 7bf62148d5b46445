#pragma once

#include "continuity/continuity.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

// What taking a seat over from another computer needs from the controller and the
// window: the member's login, the continuity flags and store, toasts, and the three
// modal dialogs.
class HandoffHost
{
public:
    virtual ~HandoffHost() = default;

    virtual bool isMounted() const = 0;
    // Logged in, and as this member.
    virtual bool isLoggedInAs(const QString &memberId) const = 0;
    virtual QString loginPassword() const = 0;
    virtual QString deviceId() const = 0;
    virtual Continuity &continuity() = 0;
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;

    // The confirmation, with its full text; true only for "예, 안전하게 이어하기".
    virtual QCoro::Task<bool> confirmHandoff(QString text) = 0;
    // The six digits typed, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> askHandoffOtp(QDateTime expiresAt,
                                                              QString maskedPhone) = 0;

    // The wait for the other computer's release: opened, updated, closed by the flow;
    // its one button only marks the wait cancelled.
    virtual void openReleaseWait(const QString &statusText) = 0;
    virtual void setReleaseWaitText(const QString &statusText) = 0;
    virtual void closeReleaseWait() = 0;
    virtual bool releaseWaitCancelled() const = 0;
};

} // namespace kavnir
