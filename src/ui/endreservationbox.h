#pragma once

#include "service/endreservation.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// What the connected screen's end-reservation box shows and lets the member press.
struct EndReservationBox
{
    bool hasReservation = false;
    QString timeText; // empty without a reservation
    bool setEnabled = false;
    bool cancelEnabled = false;
    // The cancel button's border turns amber while a reservation may be cancelled.
    bool cancelHighlighted = false;
    bool busy = false;

    friend bool operator==(const EndReservationBox &, const EndReservationBox &) = default;
};

// `enabled`: a session whose picture is confirmed, not leaving by program exit 1, and
// no park running. It does not apply to the cancel button.
EndReservationBox buildEndReservationBox(const std::optional<EndReservation> &reservation,
                                         bool busy, bool enabled);

// The lines of the reservation dialog's choose step.
struct EndReservationDialogTexts
{
    QString nowText;
    QString previewText; // the scheduled end, or the request for at least a minute
    bool previewValid = false;
};

EndReservationDialogTexts buildEndReservationDialogTexts(const QDateTime &now, int hours,
                                                         int minutes);

} // namespace kavnir
