/*
 * Opens the inquiry dialog for a logged-in member on a connection error, sends the question and
 * closes the dialog again. Opening takes a snapshot of member, error and session, so a later
 * change on the screen does not alter what is sent. Sending checks the question, then starts a
 * detached coroutine that holds a guarded pointer and the generation number of the dialog. After
 * its wait it touches the dialog only if that number still matches.
 */
#include "account/inquirybinding.h"

#include "account/rememberedpassword.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/shellport.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "seat/seatsession.h"
#include "service/servicesession.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"
#include "system/playsound.h"

namespace kavnir {

InquiryBinding::InquiryBinding(SeatSession &seat, ShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_shell(shell)
{}

QString InquiryBinding::title() const
{
    return m_kind == InquiryKind::failure ? u"◆◆◆접속 장애 / 질문,상담◆◆◆"_qs
                                          : u"◆◆일반 질문,상담◆◆◆"_qs;
}

void InquiryBinding::openInquiry(const QString &kind)
{
    if (m_open)
        return;
    const ConnectionScreenState &screen = m_seat.connectionScreen();
    const MemberState &member = m_seat.member();
    const int legacyCode = screen.errorCode;
    const QString failureText =
        screen.errorDetail.trimmed().isEmpty() ? screen.errorMessage : screen.errorDetail;
    // Both ends of the range are accepted: 4000 and 4999 pass, 3999 and 5000 get the toast.
    if (!m_seat.isLoggedIn() || member.memberId.trimmed().isEmpty() || legacyCode < 4000 ||
        legacyCode > 4999) {
        m_shell.showToast(u"로그인된 접속 오류 화면에서만 문의할 수 있습니다."_qs,
                          timings().heldBackToast);
        return;
    }
    const QString password = passwordForInquiry();
    if (password.isEmpty()) {
        m_shell.showToast(u"문의 접수에 필요한 로그인 정보를 확인하지 못했습니다."_qs,
                          timings().failureToast);
        return;
    }
    ++m_generation;
    m_open = true;
    // Any text other than "general" opens the failure form.
    m_kind = kind == u"general" ? InquiryKind::general : InquiryKind::failure;
    m_legacyCode = legacyCode;
    m_failureText = failureText;
    m_supportCode = m_seat.supportCodeForLegacyCode(legacyCode, failureText);
    m_customerName =
        member.profile.customerName.isEmpty() ? member.displayName : member.profile.customerName;
    m_phone = member.profile.phone;
    m_memberId = member.memberId;
    m_session = sessionForInquiry(password);
    // Set only here, so a second try after a failed send from the same dialog carries the same
    // key.
    m_eventKey = newEventKey();
    m_sending = false;
    m_error.clear();
    Q_EMIT changed();
}

// Prefers the password of the current login and falls back to the stored one; an empty result
// makes openInquiry refuse.
QString InquiryBinding::passwordForInquiry() const
{
    const QString current = m_seat.member().sessionPassword;
    if (!current.isEmpty())
        return current;
    return unscrambleLocalValue(readLauncherSetting(QString::fromUtf16(lastLoginPwSetting)));
}

std::shared_ptr<ServiceSession> InquiryBinding::sessionForInquiry(const QString &password) const
{
    const MemberState &member = m_seat.member();
    // The live session is reused only when it belongs to the same member; otherwise a new one is
    // built, and only that path uses the password.
    std::shared_ptr<ServiceSession> live = m_seat.currentSession().session;
    if (live && live->memberId == member.memberId)
        return live;
    return std::make_shared<ServiceSession>(initServiceSession(
        member.memberId, password, member.deviceId, 0, member.gameMode, member.streamingPreset));
}

void InquiryBinding::send(const QString &question)
{
    if (!m_open || m_sending)
        return;
    m_error = inquiryQuestionError(question);
    if (!m_error.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    // Set before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension and resets this flag itself on failure.
    m_sending = true;
    Q_EMIT changed();
    runDetached(sendInquiry(QPointer<InquiryBinding>(this), m_generation, question.trimmed()),
                lcAccount, "customer inquiry");
}

void InquiryBinding::questionEdited(const QString &question)
{
    // When the text now has a different error, the old message goes but the new one shows only on
    // the next send.
    if (m_error.isEmpty() || m_sending || inquiryQuestionError(question) == m_error)
        return;
    m_error.clear();
    Q_EMIT changed();
}

QCoro::Task<> InquiryBinding::sendInquiry(QPointer<InquiryBinding> self, quint64 generation,
                                          QString question)
{
    // What is needed from the dialog is read before the wait, since `self` may be null after it.
    const InquiryKind kind = self->m_kind;
    const int supportCode = self->m_supportCode;
    InquiryContent content{.failureText = self->m_failureText,
                           .category = inquiryCategory(kind),
                           .question = question,
                           .sessionLog = exportSessionLog(),
                           .legacyCode = self->m_legacyCode,
                           .eventKey = self->m_eventKey};
    const bool recorded = co_await submitInquiry(self->m_session, std::move(content));
    // Logged before the guard below, so a recorded inquiry leaves its entry even when the dialog
    // no longer exists.
    if (recorded) {
        logSessionEvent(
            u"CUSTOMER_INQUIRY"_qs,
            kind == InquiryKind::failure ? u"고객 접속장애 문의 접수"_qs : u"고객 일반문의 접수"_qs,
            u"오류코드 "_qs + QString::number(supportCode) + u" · tovu7_홈피문의으로 전송 완료"_qs,
            supportCode, SessionEventLevel::success);
    }
    if (!self || !self->m_open || generation != self->m_generation)
        co_return;
    if (recorded) {
        self->closeWithYes();
        co_return;
    }
    self->m_sending = false;
    self->m_error = u"문의 전송에 실패했습니다. 잠시 후 다시 보내 주세요."_qs;
    Q_EMIT self->changed();
}

void InquiryBinding::cancel()
{
    // A running send cannot be cancelled; the dialog stays until its result is in.
    if (!m_open || m_sending)
        return;
    ++m_generation;
    m_open = false;
    m_session.reset();
    Q_EMIT changed();
}

void InquiryBinding::closeWithYes()
{
    ++m_generation;
    m_open = false;
    m_sending = false;
    m_session.reset();
    Q_EMIT changed();
    // The dialog state is cleared even when the shell is gone; only the screen update and the
    // sound are skipped.
    if (!m_shell.isMounted())
        return;
    SeatSession *seat = &m_seat;
    seat->connectionScreen().inquiryReceived = true;
    seat->rebuild();
    runDetached(playSound(u"bing"_qs), lcAccount, "inquiry sound");
}

} // namespace kavnir
