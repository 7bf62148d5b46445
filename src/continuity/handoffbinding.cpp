/*
 * Connects the hand-over flow to the login, the continuity state and the window. The flow calls
 * back into this object to ask a question; the question opens a dialog in the shared dialog state
 * and then waits in a loop until a button stores an answer there and emits the answered signal.
 * The answer is stored before the signal goes out, and the loop tests the stored answer, so a wait
 * that misses the signal still finds it at its next step. Dialog changes are announced through one
 * common signal that the window's properties listen to.
 */
#include "continuity/handoffbinding.h"

#include "common/shellport.h"
#include "common/signalwait.h"
#include "continuity/pendinghandoffrecord.h"
#include "seat/seatsession.h"

namespace kavnir {

namespace {
using namespace std::chrono_literals;
// The member may take as long as they like; each wait in between has its deadline, and
// the dialog is given up once the window goes or the member changes.
constexpr std::chrono::milliseconds answerPollStep = 500ms;
} // namespace

// The flow gets this object twice, as its host and as its resume target. It is the last member
// declared, so the references and the dialog state exist before it is built and outlive it on
// destruction.
HandoffBinding::HandoffBinding(SeatSession &seat, Continuity &continuity, ShellPort &shell,
                               std::function<void()> resumeParkedSession, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_continuity(continuity)
    , m_shell(shell)
    , m_resumeParkedSession(std::move(resumeParkedSession))
    , m_handoff(*this, *this)
{}

HandoffBinding::~HandoffBinding() = default;

QCoro::Task<bool> HandoffBinding::checkHandoffAfterLogin(QString memberId)
{
    return m_handoff.checkHandoffAfterLogin(std::move(memberId));
}

void HandoffBinding::cleanUpCompletedHandoff(const ParkedSessionTicket &ticket)
{
    m_handoff.cleanUpCompletedHandoff(ticket);
}

// Fills only the hand-over part of the blockers. The record held in memory comes first; the disk
// is read only when there is none and the state does not already report an unreadable record, so
// the read can raise that flag but never lower it.
void HandoffBinding::addConnectBlockers(ConnectBlockers &blockers) const
{
    const ContinuityState &state = m_continuity.state();
    blockers.handoverCheckRunning = m_handoff.isCheckRunning();
    blockers.handoverRecordUnreadable = state.handoffArtifactUnreadable;
    blockers.otherComputerUnsettled = state.otherComputerStateUnsettled;
    std::optional<PendingHandoffRecord> record = m_handoff.handoffRecord();
    if (!record && !blockers.handoverRecordUnreadable) {
        // A record this run has not looked at yet still stands for a take-over whose
        // outcome is open.
        try {
            const HandoffArtifactRead read = readHandoffArtifact(m_continuity.store());
            blockers.handoverRecordUnreadable =
                read.status == PendingSessionHandoffArtifactStatus::unreadable;
            record = read.record;
        } catch (const std::exception &) {
            // No place for records on this computer: none can have been left there.
        }
    }
    // The owner goes along with the record, so the reader of the blockers can tell whose take-over
    // is open.
    if (record)
        blockers.handoverRecord = OwnedRecord{record->userId, record->dealerCode};
}

void HandoffBinding::answerConfirmation(bool yes)
{
    // Ignored when no dialog is open or an answer is already waiting, so a double click cannot
    // change the first answer and a late click cannot answer the next dialog.
    if (!m_dialogs.confirmOpen || m_dialogs.confirmAnswer)
        return;
    m_dialogs.confirmAnswer = yes;
    Q_EMIT answered();
}

void HandoffBinding::answerCode(const QString &code)
{
    if (!m_dialogs.codeOpen || m_dialogs.codeAnswer)
        return;
    m_dialogs.codeAnswer = code;
    Q_EMIT answered();
}

void HandoffBinding::cancelReleaseWait()
{
    if (!m_dialogs.releaseWaitOpen)
        return;
    m_dialogs.releaseWaitCancelled = true;
    // The dialog closes at once, but the flow learns of it only when it next asks for the
    // cancelled mark.
    m_dialogs.releaseWaitOpen = false;
    Q_EMIT changed();
}

bool HandoffBinding::isMounted() const
{
    return m_shell.isMounted();
}

bool HandoffBinding::isLoggedInAs(const QString &memberId) const
{
    return m_seat.isLoggedIn() && m_seat.member().memberId == memberId;
}

QString HandoffBinding::loginPassword() const
{
    return m_seat.member().sessionPassword;
}

QString HandoffBinding::deviceId() const
{
    return m_seat.member().deviceId;
}

Continuity &HandoffBinding::continuity()
{
    return m_continuity;
}

void HandoffBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    if (m_shell.isMounted())
        m_shell.showToast(text, duration);
}

// Runs as a static coroutine on a guarded pointer, because this object may be destroyed while the
// dialog waits.
QCoro::Task<bool> HandoffBinding::confirmHandoff(QString text)
{
    return askConfirmation(QPointer<HandoffBinding>(this), std::move(text));
}

QCoro::Task<std::optional<QString>> HandoffBinding::askHandoffOtp(QDateTime expiresAt,
                                                                  QString maskedPhone)
{
    return askCode(QPointer<HandoffBinding>(this), std::move(expiresAt), std::move(maskedPhone));
}

QCoro::Task<bool> HandoffBinding::askConfirmation(QPointer<HandoffBinding> self, QString text)
{
    // One confirmation at a time: a second request gets a no and leaves the open dialog untouched.
    if (!self || self->m_dialogs.confirmOpen || !self->isMounted())
        co_return false;
    const QString memberId = self->m_seat.member().memberId;
    self->m_dialogs.confirmText = std::move(text);
    self->m_dialogs.confirmAnswer.reset();
    self->m_dialogs.confirmOpen = true;
    Q_EMIT self->changed();
    // The pointer is tested first on each pass, since the object may have gone during the wait. A
    // window that closes or a member who logs out is noticed after at most one poll step of 500
    // ms, even without a signal.
    while (self && !self->m_dialogs.confirmAnswer && self->isMounted() &&
           self->isLoggedInAs(memberId))
        co_await waitForAnySignal(self.data(), answerPollStep, &HandoffBinding::answered);
    if (!self)
        co_return false;
    // A wait that ended without an answer counts as no.
    const bool yes = self->m_dialogs.confirmAnswer.value_or(false);
    self->m_dialogs.confirmOpen = false;
    self->m_dialogs.confirmAnswer.reset();
    Q_EMIT self->changed();
    co_return yes;
}

// Follows the same pattern as the confirmation. The expiry time is only handed to the window;
// reaching it does not end this wait.
QCoro::Task<std::optional<QString>>
HandoffBinding::askCode(QPointer<HandoffBinding> self, QDateTime expiresAt, QString maskedPhone)
{
    if (!self || self->m_dialogs.codeOpen || !self->isMounted())
        co_return std::nullopt;
    const QString memberId = self->m_seat.member().memberId;
    self->m_dialogs.maskedPhone = std::move(maskedPhone);
    self->m_dialogs.codeExpiresAt = std::move(expiresAt);
    self->m_dialogs.codeAnswer.reset();
    self->m_dialogs.codeOpen = true;
    Q_EMIT self->changed();
    while (self && !self->m_dialogs.codeAnswer && self->isMounted() && self->isLoggedInAs(memberId))
        co_await waitForAnySignal(self.data(), answerPollStep, &HandoffBinding::answered);
    if (!self)
        co_return std::nullopt;
    // A wait without an answer and the cancel button's empty text both become an empty code here,
    // and so both return none.
    const QString code = self->m_dialogs.codeAnswer.value_or(QString());
    self->m_dialogs.codeOpen = false;
    self->m_dialogs.codeAnswer.reset();
    Q_EMIT self->changed();
    if (code.isEmpty())
        co_return std::nullopt;
    co_return code;
}

void HandoffBinding::openReleaseWait(const QString &statusText)
{
    m_dialogs.releaseWaitText = statusText;
    // Cleared on opening, or the cancel of an earlier wait would still be reported for this one.
    m_dialogs.releaseWaitCancelled = false;
    m_dialogs.releaseWaitOpen = true;
    Q_EMIT changed();
}

void HandoffBinding::setReleaseWaitText(const QString &statusText)
{
    m_dialogs.releaseWaitText = statusText;
    Q_EMIT changed();
}

// Leaves the cancelled mark as it is, so it can still be read after the dialog has closed.
void HandoffBinding::closeReleaseWait()
{
    m_dialogs.releaseWaitOpen = false;
    Q_EMIT changed();
}

bool HandoffBinding::releaseWaitCancelled() const
{
    return m_dialogs.releaseWaitCancelled;
}

void HandoffBinding::saveHandedOverTicket(ServiceSession &session,
                                          const ParkedSessionTicket &ticket)
{
    // The session takes on the ticket's generation and token before the ticket is saved, so later
    // requests on this session carry the new ownership.
    applyOwnerProof(session, ticket.ownerGeneration, ticket.ownerToken);
    m_continuity.saveTicket(ticket);
}

void HandoffBinding::resumeHandedOverSeat(const ParkedSessionTicket &ticket,
                                          const QString &statusText)
{
    // The seat must be held in the continuity state first: the resume callback takes no arguments
    // and is not told which seat is meant. It runs even when the window is gone; only the redraw
    // is skipped.
    m_continuity.holdHandedOverSeat(ticket, statusText);
    if (m_shell.isMounted())
        m_shell.refresh();
    m_resumeParkedSession();
}

} // namespace kavnir
