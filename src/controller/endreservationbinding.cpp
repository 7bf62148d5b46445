/*
 * Lets the member schedule or cancel an automatic end of the session. refresh() derives the box
 * from the live session, the busy flag and boxEnabled(). Setting goes through setEndReservation,
 * showConfirmStep, closeDialog and submitSet; cancelling goes through cancelEndReservation,
 * answerCancelQuestion and submitCancel. Both paths keep the session they were opened for and
 * compare it with the live one before sending and again after the reply, so an answer for a
 * replaced session shows nothing.
 */
#include "controller/endreservationbinding.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "ledger/logsessionevent.h"
#include "seat/endreservationerror.h"
#include "seat/endreservationoperations.h"
#include "seat/endreservationreply.h"
#include "ui/connectiondatetime.h"

#include <algorithm>

namespace kavnir {

namespace {

const QColor reservationAccent{0xFF, 0xB8, 0x4D};

QString shopAndSeat(const EndReservation &reservation)
{
    return reservation.shopCode + u'/' + reservation.seatAddress;
}

} // namespace

EndReservationBinding::EndReservationBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
{
    m_clockTimer.setInterval(timings().countdownTick);
    // The timer runs only while the dialog is open. A tick moves m_now, and the signal makes QML
    // read the texts computed from it again.
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        m_now = wallClockNow();
        Q_EMIT dialogChanged();
    });
    connect(&controller, &LauncherController::stateChanged, this, &EndReservationBinding::refresh);
    // Builds the first box without waiting for a state change.
    refresh();
}

EndReservationBinding::~EndReservationBinding() = default;

std::shared_ptr<ServiceSession> EndReservationBinding::liveSession() const
{
    return m_controller.seatSession().currentSession().session;
}

bool EndReservationBinding::isStillLive(const std::shared_ptr<ServiceSession> &session) const
{
    // The null check matters: with no live session either, two null pointers would compare equal.
    return m_controller.isMounted() && session && liveSession() == session;
}

bool EndReservationBinding::boxEnabled() const
{
    const std::shared_ptr<ServiceSession> session = liveSession();
    return session && !session->programExit1Pending && session->videoReady &&
           !m_controller.continuity().parkPreparationRunning;
}

void EndReservationBinding::refresh()
{
    const std::shared_ptr<ServiceSession> session = liveSession();
    EndReservationBox box = buildEndReservationBox(session ? session->endReservation : std::nullopt,
                                                   m_busy, boxEnabled());
    // An equal box sends no signal, so state changes that do not touch the reservation cause no
    // update in QML.
    if (box == m_box)
        return;
    m_box = std::move(box);
    Q_EMIT changed();
}

void EndReservationBinding::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void EndReservationBinding::showToast(const QString &text, std::chrono::milliseconds duration,
                                      const QColor &accent)
{
    // A default-constructed QColor is invalid and stands for "no accent given".
    if (accent.isValid())
        m_controller.notifier()->showToast(text, duration, accent);
    else
        m_controller.notifier()->showToast(text, duration);
}

QString EndReservationBinding::dialogNowText() const
{
    return buildEndReservationDialogTexts(m_now, m_hours, m_minutes).nowText;
}

QString EndReservationBinding::dialogPreviewText() const
{
    return buildEndReservationDialogTexts(m_now, m_hours, m_minutes).previewText;
}

bool EndReservationBinding::isDialogPreviewValid() const
{
    return buildEndReservationDialogTexts(m_now, m_hours, m_minutes).previewValid;
}

QString EndReservationBinding::dialogScheduledText() const
{
    // Uses the same check as the confirm step, so an end time is computed only for a total that
    // may be sent.
    if (!isReservableTotal(m_hours, m_minutes))
        return {};
    return formatShortDateTime(computeScheduledEnd(m_now, m_hours, m_minutes), true);
}

QString EndReservationBinding::cancelQuestionText() const
{
    // The reservation is read from the session at call time and may have gone while the question
    // was open; the text is then empty.
    if (!m_cancelSession || !m_cancelSession->endReservation)
        return {};
    return formatShortDateTime(m_cancelSession->endReservation->scheduledAt) +
           u" 자동 종료 예약을 해제하시겠습니까?"_qs;
}

void EndReservationBinding::setEndReservation()
{
    if (m_busy || isDialogOpen())
        return;
    const std::shared_ptr<ServiceSession> session = liveSession();
    const CurrentSessionState &state = m_controller.seatSession().currentSession();
    if (!session || state.serverEnded || session->programExit1Pending || !session->videoReady) {
        showToast(u"원격 화면 연결이 확인된 뒤 종료 예약을 걸 수 있습니다."_qs,
                  timings().changedStateToast);
        return;
    }
    // Holding the session is what marks the dialog as open, and it ties the later request to the
    // session the member was looking at.
    m_dialogSession = session;
    m_confirmStep = false;
    // Every opening starts again from 2 hours 0 minutes, whatever was chosen before.
    m_hours = 2;
    m_minutes = 0;
    m_now = wallClockNow();
    m_clockTimer.start();
    Q_EMIT dialogChanged();
}

void EndReservationBinding::chooseHours(int hours)
{
    m_hours = std::clamp(hours, 0, 72);
    Q_EMIT dialogChanged();
}

void EndReservationBinding::chooseMinutes(int minutes)
{
    // 75 becomes 59, with no carry into the hours. Both clamps work separately, so 72 hours 59
    // minutes passes them; isReservableTotal has the last word on the sum.
    m_minutes = std::clamp(minutes, 0, 59);
    Q_EMIT dialogChanged();
}

void EndReservationBinding::showConfirmStep()
{
    if (!isDialogOpen() || !isReservableTotal(m_hours, m_minutes))
        return;
    m_confirmStep = true;
    Q_EMIT dialogChanged();
}

void EndReservationBinding::showChooseStep()
{
    m_confirmStep = false;
    Q_EMIT dialogChanged();
}

void EndReservationBinding::closeDialog(bool confirmed)
{
    if (!isDialogOpen())
        return;
    // Clearing the member closes the dialog and also makes a second call return early; the local
    // copy keeps the session for the request.
    const std::shared_ptr<ServiceSession> session = std::exchange(m_dialogSession, nullptr);
    // Must be read before m_confirmStep is cleared below. The total is checked again because hours
    // and minutes can still be changed during the confirm step.
    const bool send = confirmed && m_confirmStep && isReservableTotal(m_hours, m_minutes);
    m_clockTimer.stop();
    m_confirmStep = false;
    Q_EMIT dialogChanged();
    // The session may have been replaced, or a cancel request started, while the dialog was open;
    // the dialog then closes without sending.
    if (!send || !isStillLive(session) || m_busy)
        return;
    // The service call takes whole minutes: 2 hours 30 minutes goes out as 2 * 60 + 30 = 150.
    runDetached(submitSet(QPointer<EndReservationBinding>(this), session, m_hours * 60 + m_minutes),
                lcController, "end reservation set");
}

// Static, with a QPointer in place of `this`: the binding can be destroyed while the request is
// awaited, so self must be checked after the await and in the handlers. The shared_ptr keeps the
// session alive for the same time.
QCoro::Task<> EndReservationBinding::submitSet(QPointer<EndReservationBinding> self,
                                               std::shared_ptr<ServiceSession> session, int minutes)
{
    // A QCoro task runs at once up to its first suspension, so self is still valid here and the
    // busy flag is set before closeDialog returns.
    self->setBusy(true);
    try {
        const EndReservation reservation = co_await sendEndReservationSet(session, minutes);
        if (!self)
            co_return;
        if (self->isStillLive(session)) {
            self->m_controller.rebuild();
            logSessionEvent(u"END_RESERVATION"_qs, u"고객 종료 예약 등록"_qs,
                            formatShortDateTime(reservation.scheduledAt, true) + u" · "_qs +
                                shopAndSeat(reservation),
                            std::nullopt, SessionEventLevel::system);
            self->showToast(formatShortDateTime(reservation.scheduledAt) +
                                u"에 원격 PC가 자동 종료됩니다."_qs,
                            timings().failureToast, reservationAccent);
        }
    } catch (const EndReservationError &failure) {
        // This error carries its own text for the member; other standard exceptions get the fixed
        // text below.
        if (self && self->isStillLive(session))
            self->showToast(failure.message(), timings().failureToast);
    } catch (const std::exception &) {
        if (self && self->isStillLive(session))
            self->showToast(u"종료 예약을 저장하지 못했습니다.|잠시 후 다시 시도해 주세요."_qs,
                            timings().failureToast);
    }
    // Reached after success, after a handled failure and after a session change alike; a flag left
    // set would block every later request.
    if (self)
        self->setBusy(false);
}

void EndReservationBinding::cancelEndReservation()
{
    const std::shared_ptr<ServiceSession> session = liveSession();
    // Opens nothing, and says nothing, while a request runs or when the reservation may not be
    // cancelled.
    if (m_busy || isCancelQuestionOpen() || !session || !session->endReservation ||
        !session->endReservation->cancelable)
        return;
    m_cancelSession = session;
    Q_EMIT dialogChanged();
}

void EndReservationBinding::answerCancelQuestion(bool yes)
{
    if (!isCancelQuestionOpen())
        return;
    // As in closeDialog, the question is closed before the answer is looked at, so "no" and a
    // replaced session both end here with nothing sent.
    const std::shared_ptr<ServiceSession> session = std::exchange(m_cancelSession, nullptr);
    Q_EMIT dialogChanged();
    if (!yes || !isStillLive(session) || m_busy)
        return;
    runDetached(submitCancel(QPointer<EndReservationBinding>(this), session), lcController,
                "end reservation cancel");
}

QCoro::Task<> EndReservationBinding::submitCancel(QPointer<EndReservationBinding> self,
                                                  std::shared_ptr<ServiceSession> session)
{
    // Taken before the await, so the log entry names the cancelled time whatever happens to
    // session->endReservation during the request.
    const QString scheduled = session->endReservation
                                  ? formatShortDateTime(session->endReservation->scheduledAt)
                                  : QString();
    self->setBusy(true);
    try {
        co_await sendEndReservationCancel(session);
        // The binding is gone, so there is neither a busy flag to clear nor a notifier to reach
        // through it.
        if (!self)
            co_return;
        if (self->isStillLive(session)) {
            self->m_controller.rebuild();
            logSessionEvent(u"END_RESERVATION"_qs, u"고객 종료 예약 해제"_qs, scheduled,
                            std::nullopt, SessionEventLevel::system);
            self->showToast(u"자동 종료 예약을 해제했습니다."_qs, timings().changedStateToast);
        }
    } catch (const EndReservationError &failure) {
        if (self && self->isStillLive(session))
            self->showToast(failure.message(), timings().failureToast);
    } catch (const std::exception &) {
        if (self && self->isStillLive(session))
            self->showToast(u"종료 예약을 해제하지 못했습니다.|잠시 후 다시 시도해 주세요."_qs,
                            timings().failureToast);
    }
    if (self)
        self->setBusy(false);
}

} // namespace kavnir
