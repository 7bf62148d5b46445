#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace kavnir {

// The question put to the member after an unconfirmed end.
struct EndRetryQuestion
{
    QString message;
    QString subText;
    QString title;
    QString yesText;
};

EndRetryQuestion endRetryQuestion();

// What the member's end action needs of the shell. Nothing here is called once
// `lifetime` is gone.
struct EndRetryPort
{
    QPointer<QObject> lifetime;
    // The window is still shown.
    std::function<bool()> screenExists;
    // The session-end-in-progress flag.
    std::function<bool()> endInProgress;
    std::function<void(bool)> setEndInProgress;
    std::function<void()> refresh;
    std::function<void()> minimiseWindow;
    std::function<void()> bringWindowToFront;
    // A program-exit record exists, so an unanswered end goes on being re-sent.
    std::function<bool()> exitRecordExists;
    // Puts the question to the member; true for yes.
    std::function<QCoro::Task<bool>(EndRetryQuestion)> askRetry;
};

// Runs the member's end `action` until it confirms the end or the member stops. An
// unconfirmed attempt is answered with the retry question no sooner than the end
// retry guard after its start, so a quick failure cannot turn repeated presses into
// repeated requests. Refuses to run beside another run. True when the end was
// confirmed.
QCoro::Task<bool> runEndRequestWithRetry(EndRetryPort port,
                                         std::function<QCoro::Task<bool>()> action, QString label,
                                         bool minimiseFirst = true);

} // namespace kavnir
