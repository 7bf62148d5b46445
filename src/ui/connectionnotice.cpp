/*
 * Builds the contents of the connection screen's notices from plain values, leaving layout and
 * actions to the view. The reassignment, server-ended and remote-closed builders each choose their
 * wording and rows and pass them through buildConnectionNotice, which copies them into one
 * structure. That function takes no icon, so a builder that wants one sets it on the returned
 * notice. Nothing is stored between calls, so a countdown moves on only when its notice is built
 * again with fewer seconds.
 */
#include "ui/connectionnotice.h"

#include "ui/connectionseathealth.h"

#include <algorithm>

namespace kavnir {

ConnectionNotice buildConnectionNotice(NoticeAccent accent, const QString &message,
                                       const QString &title, const QString &primaryLabel,
                                       const QList<ConnectionNoticeRow> &rows,
                                       const QString &secondaryLabel, const QString &caption,
                                       const ConnectionNoticeOptions &options)
{
    ConnectionNotice notice;
    notice.accent = accent;
    // Removes every occurrence of the mark, so callers can pass their captions with it.
    notice.caption = QString(caption).remove(u"◆ "_qs);
    notice.title = title;
    notice.message = message;
    notice.rows = rows;
    notice.primaryLabel = primaryLabel;
    notice.secondaryLabel = secondaryLabel;
    notice.parkLabel = options.parkLabel;
    notice.primaryEnabled = options.primaryEnabled;
    notice.secondaryEnabled = options.secondaryEnabled;
    notice.parkEnabled = options.parkEnabled;
    notice.detached = options.detached;
    notice.busy = options.busy;
    notice.orbitActive = options.orbitActive;
    return notice;
}

ConnectionNotice buildReassignmentNotice(int secondsLeft)
{
    // Only the displayed number is clamped, while the branch below tests the raw value. With 45
    // the text says 30 and the wait goes on; with -3 the ready notice is returned.
    const QString s = QString::number(std::clamp(secondsLeft, 0, 30));
    // Both forms of the notice put this row after the remaining time, so the list keeps its two
    // rows when the wait ends.
    const QList<ConnectionNoticeRow> fixedRow{
        {u"다음 배정"_qs, u"방금 문제가 확인된 좌석은 제외"_qs}};
    if (secondsLeft < 1) {
        ConnectionNotice ready = buildConnectionNotice(
            NoticeAccent::green,
            u"아래 [다시 접속하기]를 누르면 가능한 다른 좌석 중 하나를 배정합니다."_qs,
            u"이제 다시 접속을 시도해 보세요."_qs, u"다시 접속하기"_qs,
            QList<ConnectionNoticeRow>{{u"남은 대기시간"_qs, u"준비 완료"_qs}} + fixedRow,
            u"프로그램 종료"_qs, u"◆ 다른 좌석 재배정 준비 완료"_qs);
        ready.icon = u"↻"_qs;
        return ready;
    }
    ConnectionNoticeOptions waiting;
    // Only the reconnect button is held back during the wait; the exit button keeps its enabled
    // default.
    waiting.primaryEnabled = false;
    ConnectionNotice counting = buildConnectionNotice(
        NoticeAccent::amber, u"약 ("_qs + s + u")초 후에 접속을 시도해 주세요."_qs,
        u"다른 좌석이 배정됩니다."_qs, u"("_qs + s + u")초 기다려 주세요"_qs,
        QList<ConnectionNoticeRow>{{u"남은 대기시간"_qs, u"약 ("_qs + s + u")초"_qs}} + fixedRow,
        u"프로그램 종료"_qs, u"◆ 다른 좌석 배정 준비 중"_qs, waiting);
    counting.icon = u"⌛"_qs;
    return counting;
}

ConnectionNotice buildServerEndedNotice(const QString &endTimeText, const QString &endReason,
                                        int endCode)
{
    // A reason made only of spaces counts as empty. Any other reason is shown as it came, without
    // trimming.
    const QString reason =
        endReason.trimmed().isEmpty() ? u"서버에서 사용 종료를 확인했습니다."_qs : endReason;
    ConnectionNotice notice = buildConnectionNotice(
        NoticeAccent::orange,
        u"관리자 강퇴·이용시간 소진·PC 종료 등 서버의 확정 종료 신호입니다."_qs,
        u"원격 사용 세션이 종료 처리되었습니다."_qs, u"다시 접속하기"_qs,
        {{u"종료 시각"_qs, endTimeText},
         {u"종료 사유"_qs, reason},
         {u"오류 코드"_qs, QString::number(endCode)}},
        u"종료하기"_qs, u"◆ 서버와의 연결이 종료되었습니다."_qs);
    notice.icon = u"⚠"_qs;
    return notice;
}

ConnectionNotice buildRemoteClosedNotice(const RemoteClosedInputs &inputs)
{
    // Billing counts only together with a session. This one value drives the message, the
    // current-state row and orbitActive, so those three agree on it.
    const bool billingContinues = inputs.hasSession && inputs.billing;
    QString message;
    // The order matters: while the seat's health is empty or "checking", the message says it is
    // being checked, even if billingContinues is true. After that billing wins over canReopen, and
    // the last text covers a seat that could not be confirmed.
    if (inputs.seatHealth.isEmpty() || inputs.seatHealth == u"checking")
        message = u"원격PC 생존과 과금 상태를\n서버에서 다시 확인하고 있습니다."_qs;
    else if (billingContinues)
        message = u"원격PC는 계속 돌아가고 있으며\n서버 과금도 계속 진행 중입니다."_qs;
    else if (inputs.hasSession && inputs.canReopen)
        message = u"동일 PC는 살아 있습니다.\n서버 과금 상태를 다시 확인하고 있습니다."_qs;
    else
        message = u"원격PC 생존을 확인하지 못해\n과금과 재열기를 안전하게 멈췄습니다."_qs;

    const QString screenState = inputs.screenStateText.trimmed().isEmpty()
                                    ? u"원격 화면 창이 닫혔습니다."_qs
                                    : inputs.screenStateText;
    const QList<ConnectionNoticeRow> rows{
        {u"화면 닫힘 시각"_qs, inputs.closeTimeText},
        {u"화면 닫힘 누적"_qs, QString::number(inputs.closeCount) + u"회"_qs},
        {u"현재 상태"_qs,
         billingContinues ? u"서버 과금 계속 진행 중"_qs : u"서버 과금 일시 정지 또는 확인 중"_qs},
        {u"원격 PC 상태"_qs, describeSeatHealth(inputs.seatHealth)},
        {u"화면 상태"_qs, screenState},
        {u"상태 코드"_qs, QString::number(inputs.statusCode)}};

    ConnectionNoticeOptions options;
    options.parkLabel = u"프로그램 종료②\n(원격 pc 계속 가동)\n(시간도 계속 소진됨)"_qs;
    // Reopening needs its flow, a session, known launch options, no server end and a free busy
    // lock; one missing condition disables the button. canReopen affects only the message above.
    options.primaryEnabled = inputs.reopenAvailable && inputs.hasSession &&
                             inputs.launchOptionsKnown && !inputs.serverEnded &&
                             !inputs.busyLockHeld;
    options.secondaryEnabled = inputs.exitAvailable && !inputs.busyLockHeld;
    // A held busy lock disables all three buttons, whatever the other inputs say, and also sets
    // busy.
    options.parkEnabled = !inputs.busyLockHeld && inputs.parkAllowed;
    options.detached = true;
    options.busy = inputs.busyLockHeld;
    options.orbitActive = billingContinues;
    // The caption is passed empty and no icon is set, unlike in the other two notices.
    return buildConnectionNotice(NoticeAccent::amber, message, u"원격 화면만 닫혔습니다."_qs,
                                 u"원격 화면\n다시 열기\n(동일PC)"_qs, rows,
                                 u"프로그램 종료①\n(원격 pc도 종료됨)\n(남은 시간 저장됨)"_qs,
                                 QString(), options);
}

} // namespace kavnir
