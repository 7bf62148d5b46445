/*
 * Moves a seat in use on another computer to this one after login. A saved request record is taken
 * up first; without one the service is probed, the member is asked, and a new record is saved
 * before anything is requested. The flow then begins the request, follows its status through code
 * entry and the other computer's release, and finally swaps the request record for a parked ticket
 * that the resume uses. The bool results tell the login whether to stop: true means no new seat,
 * false lets one be assigned.
 */
#include "continuity/devicehandoff.h"

#include "common/anchoredpattern.h"
#include "common/clock.h"
#include "common/launchererror.h"
#include "common/randomkeys.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "continuity/handoffhost.h"
#include "continuity/handoffresumetarget.h"
#include "ledger/logsessionevent.h"

#include <QPointer>

namespace kavnir {

namespace {

const QString transferCategory = u"SESSION_TRANSFER"_qs;
const QString dealerCode = u"kavnir"_qs;
const QString keepsRecord = u"\n보안표를 보존하고 새 좌석 배정을 막았습니다."_qs;

// The service's message with this launcher's advice after it, or the whole fallback.
QString messageOr(const QString &message, const QString &suffix, const QString &fallback)
{
    // A fallback already carries its own advice, so the suffix is added only to a message from the
    // service that is not blank.
    const QString trimmed = message.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed + suffix;
}

bool isSessionKeyShape(const QString &text)
{
    static const AnchoredPattern shape(u"[0-9a-fA-F-]{36}"_qs);
    return shape.matches(text);
}

bool isSixDigits(const QString &text)
{
    // The code is handled as text, so leading zeros count: "012345" passes while "12345" does not.
    static const AnchoredPattern shape(u"[0-9]{6}"_qs);
    return shape.matches(text);
}

} // namespace

DeviceHandoff::DeviceHandoff(HandoffHost &host, HandoffResumeTarget &resumeTarget, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_resumeTarget(resumeTarget)
{}

QString DeviceHandoff::confirmationText(const HandoffProbeResult &probe)
{
    QStringList seat;
    // Blank parts are skipped before joining, so a lone shop name gets no separator and two blank
    // parts drop the whole line.
    for (const QString &part : {probe.shopName.trimmed(), probe.seatAddress.trimmed()}) {
        if (!part.isEmpty())
            seat.append(part);
    }
    QString text = u"다른 컴퓨터에서 사용 중인 동일 원격 PC가 확인되었습니다.\n\n"_qs;
    if (!seat.isEmpty())
        text += seat.join(u" · "_qs) + u'\n';
    if (!probe.maskedPhone.trimmed().isEmpty())
        text += u"인증번호 수신: "_qs + probe.maskedPhone.trimmed() + u"\n\n"_qs;
    return text + u"이 컴퓨터로 이어서 접속하면 기존 컴퓨터의 원격 화면만 안전하게 닫고, 게임 PC와 "
                  u"이용 중인 세션은 유지합니다.\n\n이 컴퓨터에서 이어하시겠습니까?"_qs;
}

// Asked again after waits, because the member may have logged out or the host may have been
// unmounted meanwhile. Coroutines test their QPointer first, since this call already needs a
// living object.
bool DeviceHandoff::stillFor(const QString &memberId) const
{
    return m_host.isMounted() && m_host.isLoggedInAs(memberId);
}

bool DeviceHandoff::blockWithToast(const QString &text, milliseconds duration)
{
    m_host.continuity().setOtherComputerUnsettled(true);
    m_host.showToast(text, duration);
    // The constant true lets a caller mark the state, tell the member and stop the login in a
    // single return.
    return true;
}

QCoro::Task<bool> DeviceHandoff::checkHandoffAfterLogin(QString memberId)
{
    // This object may be destroyed while the check is suspended, so the flag is lowered only if it
    // still exists. The result is a local and can be returned either way.
    QPointer<DeviceHandoff> self(this);
    m_checkRunning = true;
    QCoro::Task<bool> check = checkHandoff(memberId);
    const bool stops = co_await std::move(check);
    if (self)
        m_checkRunning = false;
    co_return stops;
}

QCoro::Task<bool> DeviceHandoff::checkHandoff(QString memberId)
{
    Continuity &continuity = m_host.continuity();
    // Starting from unreadable makes a store that cannot be opened count like a damaged record:
    // the login stops instead of carrying on as if no request existed.
    HandoffArtifactRead read{PendingSessionHandoffArtifactStatus::unreadable, std::nullopt};
    try {
        read = readHandoffArtifact(continuity.store());
    } catch (const std::exception &) {
    }
    if (!stillFor(memberId))
        co_return true;

    // A status of valid that comes without a record is treated as unreadable too. Only a plain
    // absent goes on to the probe.
    if (read.status != PendingSessionHandoffArtifactStatus::absent && !read.record) {
        continuity.setHandoffRecordUnreadable(true);
        co_return blockWithToast(
            u"이전 장치 이어하기 보안표를 읽지 못했습니다.\n새 좌석을 배정하지 "
            u"말고 관리자에게 문의해 주세요."_qs,
            timings().unsettledEndToast);
    }
    if (read.record) {
        m_record = read.record;
        continuity.setHandoffRecordUnreadable(false);
        // Set before the account and device checks, so each early return below leaves the other
        // computer marked as unsettled. The record itself stays on disk for the account or device
        // it belongs to.
        continuity.setOtherComputerUnsettled(true);
        if (read.record->dealerCode != dealerCode || read.record->userId != memberId) {
            co_return blockWithToast(u"이 PC에 다른 계정의 장치 이어하기 정보가 있습니다.\n해당 "
                                     u"계정으로 로그인해 안전 복구해 주세요."_qs,
                                     timings().unsettledEndToast);
        }
        if (!handoffDeviceMatches(m_host.deviceId(), *read.record)) {
            co_return blockWithToast(
                u"저장된 장치 이어하기 정보와 현재 PC의 보안 장치표가 일치하지 않습니다.\n요청 "
                u"정보는 보존했으며 새 좌석 배정 없이 관리자 확인이 필요합니다."_qs,
                timings().unsettledEndToast);
        }
        // No confirmation is asked for here: the member agreed before this record was first saved.
        // The run continues with the record's own keys and tokens.
        QCoro::Task<bool> resumed = runHandoff(*read.record);
        co_return co_await std::move(resumed);
    }

    m_record.reset();
    continuity.setHandoffRecordUnreadable(false);
    auto session = std::make_shared<ServiceSession>(
        initServiceSession(memberId, m_host.loginPassword(), m_host.deviceId()));
    QPointer<DeviceHandoff> self(this);
    const HandoffProbeResult probe = co_await sendHandoffProbe(session);
    if (!self || !stillFor(memberId))
        co_return true;

    const QString code = normalizeHandoffCode(probe.code);
    logSessionEvent(transferCategory,
                    probe.available ? u"다른 컴퓨터 세션 확인됨"_qs
                                    : u"다른 컴퓨터 세션 확인 결과"_qs,
                    u"code="_qs + (code.isEmpty() ? u"EMPTY"_qs : code), std::nullopt,
                    probe.available ? SessionEventLevel::warning : SessionEventLevel::info);
    if (!probe.available) {
        // Only an explicit answer that there is nothing to transfer opens the way to a new seat.
        // Any other unavailable result, a failed request included, proves nothing about the other
        // computer and stops the login.
        if (isNoTransferableHandoffCode(probe.code)) {
            m_host.continuity().setOtherComputerUnsettled(false);
            co_return false;
        }
        co_return blockWithToast(
            messageOr(probe.message, u"\n확인 전에는 새 좌석을 배정하지 않습니다."_qs,
                      u"다른 컴퓨터의 사용 중 세션 여부를 확인하지 못했습니다.\n확인 전에는 새 "
                      u"좌석을 배정하지 않습니다."_qs),
            timings().handoffHeldBackToast);
    }

    // Marked before the dialog opens, so that a refusal, a logout or a closed page leaves the
    // state unsettled. A refusal saves no record, and the next login probes again.
    m_host.continuity().setOtherComputerUnsettled(true);
    QCoro::Task<bool> confirmation = m_host.confirmHandoff(confirmationText(probe));
    const bool yes = co_await std::move(confirmation);
    if (!self || !stillFor(memberId))
        co_return true;
    if (!yes) {
        m_host.showToast(
            u"다른 컴퓨터의 원격 PC는 그대로 유지합니다.\n새 접속은 시작하지 않았습니다."_qs,
            timings().handoffDeclinedToast);
        co_return true;
    }
    const std::optional<PendingHandoffRecord> record = startNewHandoff(memberId);
    if (!record)
        co_return true;
    QCoro::Task<bool> run = runHandoff(*record, probe.maskedPhone);
    co_return co_await std::move(run);
}

std::optional<PendingHandoffRecord> DeviceHandoff::startNewHandoff(const QString &memberId)
{
    // A provisional end, used until the service gives its own. With the default of 300000 ms a
    // request made at 12:00:00 counts until 12:05:00.
    const QDateTime expiresAt =
        wallClockNow().toUTC().addMSecs(timings().handoffRequestLifetime.count());
    // The empty request id marks a request whose begin answer has not been recorded yet;
    // runHandoffSteps branches on it.
    const PendingHandoffRecord record{memberId,        dealerCode,      m_host.deviceId(),
                                      newOwnerToken(), newOwnerToken(), newEventKey(),
                                      newEventKey(),   QString(),       expiresAt};
    // The keys must be on disk before they are first sent. After a crash the next login can then
    // repeat the same request, and if saving fails nothing has been sent at all.
    try {
        saveHandoffRecord(m_host.continuity().store(), record);
    } catch (const std::exception &) {
        m_host.continuity().setHandoffRecordUnreadable(true);
        m_host.showToast(u"장치 이어하기 보안표를 저장하지 못해 요청을 시작하지 않았습니다."_qs,
                         timings().handoffHeldBackToast);
        return std::nullopt;
    }
    m_record = record;
    return record;
}

QCoro::Task<bool> DeviceHandoff::runHandoff(PendingHandoffRecord record, QString maskedPhone)
{
    QCoro::Task<bool> steps = runHandoffSteps(std::move(record), std::move(maskedPhone));
    co_return co_await std::move(steps);
}

// Runs in two stages: begin, which is skipped when the record already holds a request id, and then
// a loop that judges one status after another. The result is false only when finishHandoffTerminal
// finds that a new seat is allowed; every other exit stops the login.
QCoro::Task<bool> DeviceHandoff::runHandoffSteps(PendingHandoffRecord record, QString maskedPhone)
{
    if (!m_host.isLoggedInAs(record.userId) || record.dealerCode != dealerCode) {
        m_host.continuity().setOtherComputerUnsettled(true);
        co_return true;
    }
    if (!handoffDeviceMatches(m_host.deviceId(), record)) {
        co_return blockWithToast(u"저장된 장치 이어하기 정보는 현재 PC의 보안 장치표로 재생할 수 "
                                 u"없습니다.\n요청을 지우거나 새 좌석을 배정하지 않았습니다. "
                                 u"관리자에게 문의해 주세요."_qs,
                                 timings().unsettledEndToast);
    }
    maskedPhone = maskedPhone.trimmed();
    // The session is built from the record's device id and owner token, not fresh ones, so a run
    // taken up after a restart speaks for the same owner as the first.
    auto session = std::make_shared<ServiceSession>(initServiceSession(
        record.userId, m_host.loginPassword(), record.deviceId, 0, 11, 7, record.ownerToken));
    QPointer<DeviceHandoff> self(this);

    if (record.requestId.isEmpty()) {
        const HandoffBeginResult begun =
            co_await sendHandoffBegin(session, record.beginRequestKey, record.resumeToken);
        if (!self || !stillFor(record.userId))
            co_return true;
        // Terminal codes are tested before the general failure because they delete the record. Any
        // other failure keeps it, since the service may have received the request, and the next
        // login repeats begin with the same key.
        if (!begun.ok && isTerminalHandoffCode(begun.code)) {
            co_return finishHandoffTerminal(isNoTransferableHandoffCode(begun.code), begun.code,
                                            begun.message.trimmed().isEmpty()
                                                ? u"장치 이어하기 요청이 종료되었습니다."_qs
                                                : begun.message.trimmed());
        }
        if (!begun.ok) {
            m_host.showToast(
                messageOr(begun.message,
                          u"\n보안표를 보존했으므로 잠시 후 다시 로그인해 주세요."_qs,
                          u"인증번호 요청 결과를 확인하지 못했습니다.\n보안표를 보존했으므로 잠시 "
                          u"후 다시 로그인해 주세요."_qs),
                timings().otherComputerUnsettledToast);
            co_return true;
        }
        // An id of the wrong shape is not stored. The record keeps its empty id, so the next login
        // goes through begin again.
        if (!isHandoffIdShape(begun.handoffId)) {
            m_host.showToast(u"장치 이어하기 요청번호를 안전하게 확인하지 못했습니다.\n동일 "
                             u"요청키로 다시 확인할 수 있도록 보안표를 보존했습니다."_qs,
                             timings().otherComputerUnsettledToast);
            co_return true;
        }
        if (!begun.maskedPhone.trimmed().isEmpty())
            maskedPhone = begun.maskedPhone.trimmed();
        // The changes go into a copy that replaces the record only after it was saved, so memory
        // never runs ahead of the file. If saving fails, the file still holds the empty id and
        // begin is repeated.
        PendingHandoffRecord begunRecord = record;
        // Lower case here matches the ticket's intent id, which cleanUpCompletedHandoff later
        // compares exactly.
        begunRecord.requestId = begun.handoffId.toLower();
        begunRecord.expiresAt = begun.expiresAt.value_or(record.expiresAt);
        try {
            saveHandoffRecord(m_host.continuity().store(), begunRecord);
        } catch (const std::exception &) {
            m_host.showToast(
                u"인증 요청은 전송되었지만 응답 보안표 갱신에 실패했습니다.\n프로그램을 "
                u"다시 실행하면 동일 요청으로 안전 복구합니다."_qs,
                timings().unsettledEndToast);
            co_return true;
        }
        record = begunRecord;
        m_record = record;
    }

    HandoffStatusResult status = co_await sendHandoffStatus(session, record.requestId);
    // Each pass judges the latest status, whether it came from the first query, the release wait
    // or a verified code. The order of the tests matters: unknown results come first, then
    // success, then final ends, and the waiting states last.
    while (true) {
        if (!self || !stillFor(record.userId))
            co_return true;
        const QString code = normalizeHandoffCode(status.code);
        // A wrong code is not an end. The flag carries such an answer past the failure, release
        // and state tests below, so it reaches the code dialog again even when the answer is not
        // ok.
        const bool mismatch = code == u"OTP_MISMATCH";
        // A lost connection says nothing about the request, so the run stops and keeps the record.
        // Both paths from checkHandoff have already marked the other computer as unsettled.
        if (code == u"NET_FAIL" || status.state == u"network_wait") {
            m_host.showToast(u"다른 컴퓨터 이어하기 상태를 아직 확인하지 못했습니다.\n요청을 "
                             u"취소하거나 강제로 넘기지 않고 보안표를 보존했습니다."_qs,
                             timings().otherComputerUnsettledToast);
            co_return true;
        }
        if (isUnsupportedHandoffCode(code)) {
            co_return blockWithToast(u"진행 중인 장치 이어하기 요청을 서버가 현재 지원하지 "
                                     u"않습니다.\n요청 정보는 보존했으며 새 좌석을 배정하지 "
                                     u"않습니다. 관리자 확인 후 다시 시도해 주세요."_qs,
                                     timings().unsettledEndToast);
        }
        // A claimed state alone is not enough to finish: completeHandoff also demands ready and
        // the ownership details, and otherwise keeps the record for the next login.
        if (status.ready || status.state == u"claimed")
            co_return completeHandoff(session, record, status);
        if (isTerminalHandoffState(status.state) || isTerminalHandoffCode(code)) {
            co_return finishHandoffTerminal(
                isNoTransferableHandoffCode(code), code.isEmpty() ? status.state : code,
                status.message.trimmed().isEmpty()
                    ? u"장치 이어하기 요청이 종료되었습니다. 다시 로그인한 후 새로 시도해 주세요."_qs
                    : status.message.trimmed());
        }
        if (!status.ok && !mismatch) {
            m_host.showToast(
                messageOr(status.message, keepsRecord,
                          u"장치 이어하기 서버 상태가 확정되지 않았습니다."_qs + keepsRecord),
                timings().otherComputerUnsettledToast);
            co_return true;
        }
        if (status.state == u"awaiting_release_ack" && !mismatch) {
            const std::optional<HandoffStatusResult> next =
                co_await waitForReleaseAck(session, status, record);
            // The wait returns nothing when it was cancelled, timed out or lost its member, but
            // also when this object is gone, so that is tested before the host is used.
            if (!self)
                co_return true;
            if (next) {
                status = *next;
                continue;
            }
            if (m_host.isMounted()) {
                m_host.showToast(u"기존 컴퓨터의 안전 해제 확인을 중단했습니다.\n강제 이전하지 "
                                 u"않았으며 다음 로그인에서 계속 확인합니다."_qs,
                                 timings().otherComputerUnsettledToast);
            }
            co_return true;
        }
        // Whatever is left must be a state that waits for a code. An unfamiliar state stops here
        // with the record kept, instead of asking for a code that nobody sent.
        if (!isCodeWaitingHandoffState(status.state) && !mismatch) {
            m_host.showToast(
                messageOr(status.message, keepsRecord,
                          u"장치 이어하기 상태가 아직 확정되지 않았습니다."_qs + keepsRecord),
                timings().otherComputerUnsettledToast);
            co_return true;
        }

        QCoro::Task<std::optional<QString>> codeDialog =
            m_host.askHandoffOtp(status.expiresAt.value_or(record.expiresAt), maskedPhone);
        const std::optional<QString> otp = co_await std::move(codeDialog);
        if (!self || !stillFor(record.userId))
            co_return true;
        // A closed dialog and a malformed code end the same way: nothing is sent for verification,
        // and the request stays saved for the next login.
        if (!otp || !isSixDigits(*otp)) {
            m_host.showToast(u"장치 이어하기 인증을 잠시 중단했습니다.\n요청 보안표는 다음 "
                             u"로그인에서 이어서 확인합니다."_qs,
                             timings().handoffStoppedToast);
            co_return true;
        }
        const HandoffVerifyFields fields{record.requestId, *otp, record.verifyRequestKey,
                                         record.resumeToken, session->ownerToken};
        status = co_await sendHandoffVerify(session, fields);
        // Only the object's life is tested here; the top of the loop asks about the member before
        // the new status is judged.
        if (!self)
            co_return true;
        if (normalizeHandoffCode(status.code) == u"OTP_MISMATCH") {
            // The spent key is never sent again: the next code goes with a new one,
            // saved before it is used.
            PendingHandoffRecord next = record;
            next.verifyRequestKey = newEventKey();
            try {
                saveHandoffRecord(m_host.continuity().store(), next);
            } catch (const std::exception &) {
                m_host.showToast(u"다음 인증 시도 보안표를 저장하지 못했습니다.\n프로그램을 다시 "
                                 u"실행해 안전하게 확인해 주세요."_qs,
                                 timings().handoffHeldBackToast);
                co_return true;
            }
            // With key K1 spent on a wrong code, K2 is saved and only then taken over here. The
            // loop returns to the dialog, and the next code goes out with K2.
            record = next;
            m_record = next;
            m_host.showToast(u"인증번호가 일치하지 않습니다. 다시 확인해 주세요."_qs,
                             timings().handoffWrongCodeToast);
        }
    }
}

// Polls until the other computer's release is settled and hands the deciding status back to the
// loop in runHandoffSteps. An empty result means the wait was given up; the request itself is not
// withdrawn. The wait display is closed on each exit except when this object no longer exists.
QCoro::Task<std::optional<HandoffStatusResult>>
DeviceHandoff::waitForReleaseAck(std::shared_ptr<ServiceSession> session,
                                 HandoffStatusResult status, PendingHandoffRecord record)
{
    if (!m_host.isMounted())
        co_return std::nullopt;
    QPointer<DeviceHandoff> self(this);
    m_host.openReleaseWait(u"기존 컴퓨터에 안전 해제 명령을 전달했습니다."_qs);
    // The earlier of the two limits counts. With the default 90 seconds and a request that expires
    // in 60, the wait ends after 60.
    const QDateTime deadline =
        std::min(wallClockNow().toUTC().addMSecs(timings().handoffReleaseWaitLimit.count()),
                 status.expiresAt.value_or(record.expiresAt));
    QString shown;
    const auto goesOn = [&] {
        return !m_host.releaseWaitCancelled() && m_host.isMounted() &&
               m_host.isLoggedInAs(record.userId);
    };
    while (goesOn()) {
        const QString code = normalizeHandoffCode(status.code);
        const bool settled = status.ready || status.state == u"claimed" ||
                             isTerminalHandoffState(status.state) || isTerminalHandoffCode(code);
        // Unlike in runHandoffSteps, a lost connection does not end the run here: it counts as
        // waiting and is polled again until the deadline.
        const bool waiting = status.state == u"awaiting_release_ack" ||
                             status.state == u"network_wait" || code == u"NET_FAIL";
        // An unexpected state is returned as well as a settled one, so the caller's loop decides
        // what it means.
        if (settled || !waiting) {
            m_host.closeReleaseWait();
            co_return status;
        }
        // Whole seconds, rounded down: 1500 ms shows as 1, and 999 ms gives 0 and ends the wait.
        const qint64 secondsLeft = wallClockNow().msecsTo(deadline) / 1000;
        if (secondsLeft < 1)
            break;
        const QString text =
            (code == u"NET_FAIL" || status.state == u"network_wait"
                 ? u"통신 응답이 늦어지고 있습니다. 요청을 유지한 채 다시 확인합니다.\n최대 "_qs
                 : u"기존 컴퓨터의 원격 화면 종료 확인을 기다리고 있습니다.\n최대 "_qs) +
            QString::number(secondsLeft) + u"초 동안 기다립니다."_qs;
        if (text != shown) {
            m_host.setReleaseWaitText(text);
            shown = text;
        }
        // The pause ends early for a cancel, so the button answers at once.
        const auto pollEnd = wallClockNow().addMSecs(timings().handoffReleasePoll.count());
        // With the defaults the 2000 ms pause is slept in slices of 100 ms, so a cancel is noticed
        // after about one slice. Taking the smaller value keeps a shortened poll from being
        // stretched to a full slice.
        while (wallClockNow() < pollEnd && !m_host.releaseWaitCancelled()) {
            QCoro::Task<> pause = sleepAtLeast(
                std::min(timings().handoffReleasePoll, timings().handoffReleaseCancelCheck));
            co_await std::move(pause);
            if (!self)
                co_return std::nullopt;
        }
        // Asked again after the pause, so that no further request is sent for a cancelled wait or
        // a member who has left.
        if (!goesOn())
            break;
        status = co_await sendHandoffStatus(session, record.requestId);
        if (!self)
            co_return std::nullopt;
    }
    m_host.closeReleaseWait();
    co_return std::nullopt;
}

// Turns a proven transfer into a parked ticket and starts the resume from it. The result is true
// on every path, because the seat is reached through that ticket and never through a new
// assignment.
bool DeviceHandoff::completeHandoff(std::shared_ptr<ServiceSession> session,
                                    PendingHandoffRecord record, HandoffStatusResult status)
{
    Continuity &continuity = m_host.continuity();
    if (!stillFor(record.userId))
        return true;
    if (!handoffDeviceMatches(m_host.deviceId(), record)) {
        return blockWithToast(u"현재 PC의 보안 장치표가 달라 새 장치 소유권을 적용하지 "
                              u"않았습니다.\n요청 정보는 보존했으므로 관리자에게 문의해 주세요."_qs,
                              timings().unsettledEndToast);
    }
    // All of these must hold before ownership is taken: an ok answer, the ready flag, a session
    // key of the right shape and a positive owner generation. If one is lacking, nothing on disk
    // changes.
    if (!status.ok || !status.ready || !isSessionKeyShape(status.sessionKey) ||
        status.ownerGeneration <= 0) {
        m_host.showToast(u"서버의 새 장치 소유권 증명이 아직 완전하지 않습니다.\n강제 이전하지 "
                         u"않고 다음 로그인에서 다시 확인합니다."_qs,
                         timings().otherComputerUnsettledToast);
        return true;
    }
    ParkedSessionTicket ticket;
    ticket.state = ParkedSessionTicketState::parked;
    ticket.userId = record.userId;
    ticket.sessionKey = status.sessionKey.toLower();
    ticket.intentId = record.requestId.toLower();
    // The resume and owner tokens come from the record, since they are the ones the service met
    // during this request. The two event keys are new because they belong to the ticket's own
    // later steps.
    ticket.resumeToken = record.resumeToken;
    ticket.deviceId = record.deviceId;
    ticket.prepareEventKey = newEventKey();
    ticket.commitEventKey = newEventKey();
    ticket.expiresAt = status.expiresAt.value_or(record.expiresAt);
    ticket.ownerToken = record.ownerToken.toLower();
    ticket.ownerGeneration = status.ownerGeneration;
    ticket.gameMode = 0;
    // The ticket is saved before the request record is deleted. If saving fails, the record is
    // still there for the next login; the other order could leave neither file.
    try {
        m_resumeTarget.saveHandedOverTicket(*session, ticket);
    } catch (const std::exception &failure) {
        continuity.setOtherComputerUnsettled(true);
        logSessionEvent(transferCategory, u"새 컴퓨터 재연결 준비 지연"_qs,
                        failureTypeName(failure), std::nullopt, SessionEventLevel::error);
        m_host.showToast(
            u"소유권 이전 뒤 로컬 재연결 표를 완성하지 못했습니다.\n새 좌석을 배정하지 "
            u"말고 프로그램을 다시 실행해 주세요."_qs,
            timings().unsettledEndToast);
        return true;
    }
    // A failure here leaves both files on disk, so the resume is not started now. The ticket
    // already saved is enough to recover from, and cleanUpCompletedHandoff can remove the matching
    // record later.
    try {
        continuity.store().deleteHandoffArtifact();
    } catch (const std::exception &) {
        continuity.setOtherComputerUnsettled(true);
        m_host.showToast(u"새 장치 소유권은 확인했지만 이전 요청 보안표 정리가 지연되었습니다.\n"
                         u"프로그램을 다시 실행하면 저장된 재연결 표로 안전 복구합니다."_qs,
                         timings().unsettledEndToast);
        return true;
    }
    // The unsettled mark falls only now, with the ticket saved and the request record gone, and
    // before the resume is started.
    m_record.reset();
    continuity.setHandoffRecordUnreadable(false);
    continuity.setOtherComputerUnsettled(false);
    logSessionEvent(transferCategory, u"새 컴퓨터 소유권 이전 완료"_qs,
                    u"기존 장치 안전 해제 ACK 확인 · 재연결 보안표 저장 완료"_qs, std::nullopt,
                    SessionEventLevel::success);
    m_resumeTarget.resumeHandedOverSeat(
        ticket, u"다른 컴퓨터에서 사용하던 동일 원격 PC를 안전하게 이어갑니다."_qs);
    return true;
}

// Closes a request the service has ended. With nothing left to transfer, allowsNewSeat is true,
// the unsettled mark is cleared and the result is false, so the login goes on. After any other end
// the mark stays and the result is true.
bool DeviceHandoff::finishHandoffTerminal(bool allowsNewSeat, const QString &code,
                                          const QString &message)
{
    Continuity &continuity = m_host.continuity();
    // The record has to go first. If it cannot be deleted, the login is blocked even when a new
    // seat would be allowed, since the next start would find the old request again.
    try {
        continuity.store().deleteHandoffArtifact();
    } catch (const std::exception &) {
        continuity.setHandoffRecordUnreadable(true);
        return blockWithToast(u"완료된 장치 이전 보안표를 정리하지 못했습니다.\n새 좌석을 배정하지 "
                              u"말고 프로그램을 다시 실행해 주세요."_qs,
                              timings().unsettledEndToast);
    }
    m_record.reset();
    continuity.setHandoffRecordUnreadable(false);
    continuity.setOtherComputerUnsettled(!allowsNewSeat);
    logSessionEvent(transferCategory, u"다른 컴퓨터 이어하기 요청 종료 확인"_qs,
                    code.trimmed().isEmpty() ? u"terminal"_qs : code.trimmed(), std::nullopt,
                    SessionEventLevel::warning);
    if (!message.trimmed().isEmpty() && m_host.isMounted())
        m_host.showToast(message.trimmed(), timings().handoffStoppedToast);
    return !allowsNewSeat;
}

// Removes a request record that outlived its own completed transfer, as happens when
// completeHandoff saved the ticket but could not delete the record.
void DeviceHandoff::cleanUpCompletedHandoff(const ParkedSessionTicket &ticket)
{
    Continuity &continuity = m_host.continuity();
    try {
        const RecoveryStore &store = continuity.store();
        const HandoffArtifactRead read = readHandoffArtifact(store);
        if (!read.record)
            return;
        const PendingHandoffRecord &record = *read.record;
        // Account, dealer code, request, device and both tokens must all match the ticket. A
        // record that differs in one of them belongs to another request, perhaps one still open,
        // and is left in place.
        const bool completedThis =
            record.userId == ticket.userId && record.dealerCode == dealerCode &&
            record.requestId == ticket.intentId && record.deviceId == ticket.deviceId &&
            record.resumeToken == ticket.resumeToken && record.ownerToken == ticket.ownerToken;
        if (!completedThis)
            return;
        store.deleteHandoffArtifact();
        m_record.reset();
        continuity.setHandoffRecordUnreadable(false);
    } catch (const std::exception &) {
        // A failure is only logged and does not disturb the caller: the ticket is what the resume
        // needs, and the leftover record can be tried again.
        logSessionEvent(transferCategory, u"완료된 장치 이전 보안표 정리 지연"_qs,
                        u"저장된 재연결 표를 우선 사용하고 다음 실행에서 다시 정리"_qs,
                        std::nullopt, SessionEventLevel::warning);
    }
}

} // namespace kavnir
