/*
 * Derives what the lobby shows and allows. deriveLobbyState first reduces the raw inputs to a few
 * flags that already settle conflicts between a kept seat and a queue entry. deriveLobbySeatStatus
 * then picks one set of texts and colours from those flags, adding the countdown text and
 * retention deadline its caller passes. The other functions format single values or check a single
 * choice.
 */
#include "ui/lobbytexts.h"

#include "common/clock.h"
#include "ui/viewpalette.h"

namespace kavnir {

namespace {

const QColor statusGreen{0x4C, 0xD9, 0x64};
const QColor statusGrey{0x7E, 0x87, 0x8E};

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString parkedNote(const QString &message, const std::optional<QDateTime> &deadline)
{
    // Has to be tested here, because formatLocalDateTime reads a missing time as now and would
    // show the current time as the deadline.
    if (!deadline)
        return message;
    return message + u"\n보존 기한: "_qs + formatLocalDateTime(deadline);
}

} // namespace

QString formatGameModeLabel(int mode)
{
    switch (mode) {
    case 10:
        return u"10=SF_일반모드(Self)"_qs;
    case 11:
        return u"11=SF_게임모드(Self)"_qs;
    case 12:
        return u"12=SF_게임모드(HID 마우스)"_qs;
    case 13:
        return u"13=SF_게임모드(HID 마우스+키보드)"_qs;
    case 21:
        return u"21=NG_게임모드(GFE)"_qs;
    case 22:
        return u"22=NG_일반모드(GFE)"_qs;
    default:
        return QString::number(mode);
    }
}

QString formatOfferCountdown(std::optional<std::chrono::milliseconds> offerTimeRemaining)
{
    // No value means the remaining time is not known yet, which is kept apart from zero or less,
    // where the offer may have run out.
    if (!offerTimeRemaining)
        return u"서버 시간 확인 중"_qs;
    if (offerTimeRemaining->count() <= 0)
        return u"만료 여부 확인 중"_qs;
    const qint64 seconds =
        std::chrono::duration_cast<std::chrono::seconds>(*offerTimeRemaining).count();
    // 125900 ms is cut to 125 seconds and shows 02:05. Minutes do not roll over into hours, so
    // 3700 seconds shows 61:40, and the last partial second shows 00:00.
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60) + u" 남음"_qs;
}

QString formatLocalDateTime(const std::optional<QDateTime> &localTime)
{
    const QDateTime time = (localTime ? *localTime : wallClockNow()).toLocalTime();
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_qs);
}

QString formatQueuePosition(std::optional<int> position)
{
    if (!position)
        return u"-"_qs;
    return QString::number(*position) + u"번"_qs;
}

std::optional<int> acceptGameModeChoice(const QString &choice, const QList<int> &allowedModes)
{
    bool ok = false;
    const int mode = choice.trimmed().toInt(&ok);
    // A failed toInt also returns 0, so ok is checked as well as the list. " 11 " is accepted as
    // 11 when allowed, but a whole label such as "11=SF_게임모드(Self)" is refused.
    if (!ok || !allowedModes.contains(mode))
        return std::nullopt;
    return mode;
}

bool parkedExitButtonsEnabled(const QString &ticketMemberId, const QString &memberId, bool blocking)
{
    // Without the empty check, a ticket with no member id would match a member who is not known
    // yet.
    return !blocking && !memberId.isEmpty() && ticketMemberId == memberId;
}

LobbyState deriveLobbyState(const LobbyInputs &inputs)
{
    LobbyState state;
    state.hasTicket = inputs.hasTicket;
    // An unreadable record counts as parked even without a ticket, so the lobby asks for a check
    // instead of offering a new start. Lacking a ticket, it can never be confirmed below.
    state.parkedState = inputs.hasTicket || inputs.parkedArtifactUnreadable;
    state.parkedConfirmed = inputs.hasTicket && inputs.keptSeatAlive;
    // A kept seat outranks any queue entry: the lobby then ignores the entry altogether.
    state.hasQueueEntry = !state.parkedState && inputs.hasQueueEntry;
    // Builds on hasQueueEntry, so the order of these lines matters. A terminal entry is still
    // present but no longer active, which brings the selectors back.
    state.queueActive = state.hasQueueEntry && !inputs.queueEntryTerminal;
    state.seatOffered = state.hasQueueEntry && inputs.queueEntryOffered;
    state.blocking = inputs.spectating || inputs.parkedCheckRunning || inputs.resumeRunning ||
                     inputs.parkedLobbyEndRunning || inputs.logoutRunning || inputs.parkRunning ||
                     inputs.connectionStarting || inputs.exiting;
    state.showSelectors = !state.queueActive && !state.parkedState;
    // A running queue operation locks the back button without setting blocking, so whatever
    // depends on blocking alone stays usable.
    state.backEnabled = !state.blocking && !inputs.queueOperationRunning;
    return state;
}

LobbySeatStatus deriveLobbySeatStatus(const LobbyState &state, const QString &offerCountdown,
                                      const QString &parkedStatusMessage,
                                      const std::optional<QDateTime> &retentionDeadline)
{
    LobbySeatStatus status;
    status.noteColor = statusGrey;
    // The order of the branches matters: parkedConfirmed implies parkedState, so testing
    // parkedState first would show every confirmed seat as needing a check. An offer cannot hide a
    // kept seat, because deriveLobbyState clears the queue flags when one is parked.
    if (state.seatOffered) {
        status.statusLine = u"접속 가능한 좌석 보호 중"_qs;
        status.headline = u"접속 가능한 PC가\n배정되었습니다."_qs;
        status.note = u"자동으로 접속하지 않습니다. 오른쪽의 지금 접속하기를 눌러 주세요.\n"_qs +
                      offerCountdown;
        status.stateColor = palette::amber;
    } else if (state.parkedConfirmed) {
        status.statusLine = u"원격 PC 보존 상태 확인 완료"_qs;
        status.headline = u"사용하던 원격 PC가\n계속 가동 중입니다."_qs;
        status.note = parkedNote(parkedStatusMessage, retentionDeadline);
        status.stateColor = palette::amber;
        status.noteColor = palette::amber;
        status.noteBold = true;
        // Set in this branch alone: an unconfirmed seat gets no billing clock, as the server has
        // not shown that it still runs.
        status.showsBillingClock = true;
    } else if (state.parkedState) {
        status.statusLine = u"원격 PC 보존 상태 확인 필요"_qs;
        status.headline = u"원격 PC 상태를 서버에서\n다시 확인해 주세요."_qs;
        status.note = parkedNote(parkedStatusMessage, retentionDeadline);
        status.stateColor = statusGrey;
    } else {
        status.statusLine = u"접속 준비 완료"_qs;
        status.headline = u"원격 PC를\n접속할 준비가 됐습니다."_qs;
        status.note = u"남은시간은 아직 과금되지 않습니다.\n원격 접속이 확실하게 성공한 경우에만\n"
                      u"1분씩 차감되는 방식이며 접속을\n종료하면 남은시간도 저장됩니다."_qs;
        status.stateColor = statusGreen;
    }
    return status;
}

} // namespace kavnir
