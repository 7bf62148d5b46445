#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace kavnir {

// The main window's one modal exit question, as the flows that end or park a seat ask
// it. Each completes with the member's answer: true only for yes.
class ExitQuestionPort
{
public:
    virtual ~ExitQuestionPort() = default;

    virtual QCoro::Task<bool> confirmPlainExit() = 0;
    virtual QCoro::Task<bool> confirmParkedExit() = 0;
    virtual QCoro::Task<bool> confirmFullExit() = 0;
    // The orange question that parks the live seat.
    virtual QCoro::Task<bool> confirmParkExit() = 0;
    // A question worded by its caller; the summary is shown in a box of its own.
    virtual QCoro::Task<bool> askExitQuestion(QString title, QString question, QString summary,
                                              QString yesLabel) = 0;
};

} // namespace kavnir
