/*
 * Derives the end-reservation box and the dialog's preview lines from values passed in, keeping no
 * state between calls.
 */
#include "ui/endreservationbox.h"

#include "seat/endreservationreply.h"
#include "ui/connectiondatetime.h"

namespace kavnir {

EndReservationBox buildEndReservationBox(const std::optional<EndReservation> &reservation,
                                         bool busy, bool enabled)
{
    EndReservationBox box;
    box.busy = busy;
    box.hasReservation = reservation.has_value();
    if (reservation) {
        box.timeText =
            u"⏰ "_qs + formatShortDateTime(reservation->scheduledAt) + u"에 자동 종료됩니다."_qs;
    }
    box.setEnabled = enabled && !busy;
    // Does not depend on busy: while a request runs, a cancelable reservation keeps its highlight
    // and only the press is blocked below.
    box.cancelHighlighted = reservation && reservation->cancelable;
    box.cancelEnabled = box.cancelHighlighted && !busy;
    return box;
}

EndReservationDialogTexts buildEndReservationDialogTexts(const QDateTime &now, int hours,
                                                         int minutes)
{
    EndReservationDialogTexts texts;
    texts.nowText = u"● 현재시각: "_qs + formatShortDateTime(now, true);
    // The range check runs first and isReservableTotal then judges the sum. 72 hours 59 minutes
    // passes the ranges, so that function decides it.
    texts.previewValid = hours >= 0 && hours <= 72 && minutes >= 0 && minutes <= 59 &&
                         isReservableTotal(hours, minutes);
    // The end is computed only for a valid choice; out-of-range values get the same one-minute
    // request as a zero total.
    texts.previewText =
        texts.previewValid ? u"예정 종료시각  "_qs +
                                 formatShortDateTime(computeScheduledEnd(now, hours, minutes), true)
                           : u"1분 이상을 선택해 주세요."_qs;
    return texts;
}

} // namespace kavnir
