/*
 * Puts exit questions to the member one at a time and turns the button press into an awaited bool.
 * The asking methods choose the wording and the dialog variant, and all end in ask(), which
 * publishes the view and waits. answer() stores the choice and wakes that wait. Losing the main
 * window or this object meanwhile counts as no.
 */
#include "controller/exitconfirmationbinding.h"

#include "common/signalwait.h"

namespace kavnir {

namespace {
using namespace std::chrono_literals;
// The member may take as long as they like; each wait in between has its deadline.
constexpr std::chrono::milliseconds answerPollStep = 500ms;
} // namespace

ExitConfirmationBinding::ExitConfirmationBinding(std::function<bool()> mounted, QObject *parent)
    : QObject(parent)
    , m_mounted(std::move(mounted))
    , m_view(buildExitConfirmationView(ExitDialogVariant::endConnection, plainExitQuestion()))
{}

QCoro::Task<bool> ExitConfirmationBinding::showExitConfirmation(ExitQuestion question)
{
    // ask() is static and holds a QPointer, since this object may be destroyed while the question
    // still waits.
    return ask(QPointer<ExitConfirmationBinding>(this),
               buildExitConfirmationView(ExitDialogVariant::endConnection, question));
}

QCoro::Task<bool> ExitConfirmationBinding::confirmPlainExit()
{
    return showExitConfirmation(plainExitQuestion());
}

QCoro::Task<bool> ExitConfirmationBinding::confirmParkedExit()
{
    return showExitConfirmation(parkedExitQuestion());
}

QCoro::Task<bool> ExitConfirmationBinding::confirmFullExit()
{
    return showExitConfirmation(fullExitQuestion());
}

QCoro::Task<bool> ExitConfirmationBinding::confirmParkExit()
{
    return ask(QPointer<ExitConfirmationBinding>(this),
               buildExitConfirmationView(ExitDialogVariant::parkExit, parkExitQuestion()));
}

QCoro::Task<bool> ExitConfirmationBinding::askExitQuestion(QString title, QString question,
                                                           QString summary, QString yesLabel)
{
    ExitQuestion asked;
    asked.title = std::move(title);
    asked.question = std::move(question);
    asked.summary = std::move(summary);
    asked.yesLabel = std::move(yesLabel);
    return showExitConfirmation(std::move(asked));
}

void ExitConfirmationBinding::answer(bool yes)
{
    // The first press wins; a second one, or one with no question open, is dropped.
    if (!m_open || m_answer)
        return;
    m_answer = yes;
    Q_EMIT answered();
}

QCoro::Task<bool> ExitConfirmationBinding::ask(QPointer<ExitConfirmationBinding> self,
                                               ExitConfirmationView view)
{
    if (!self || self->m_open || !self->m_mounted())
        co_return false;
    // View, answer and flag are set before changed(), so a binding that redraws reads one
    // consistent state.
    self->m_view = std::move(view);
    self->m_answer.reset();
    self->m_open = true;
    Q_EMIT self->changed();
    // Unmounting does not emit answered(), so the 500 ms deadline is what lets the loop notice it.
    while (self && !self->m_answer && self->m_mounted())
        co_await waitForAnySignal(self.data(), answerPollStep, &ExitConfirmationBinding::answered);
    if (!self)
        co_return false;
    // Still empty when the loop ended by unmounting, which gives false. It must be read before the
    // reset below.
    const bool yes = self->m_answer.value_or(false);
    self->m_open = false;
    self->m_answer.reset();
    Q_EMIT self->changed();
    co_return yes;
}

} // namespace kavnir
